#!/usr/bin/env bash
# Keeping a home folder's state (2,000 files, 200 MB) and putting it back,
# against a plain CopyFileA loop over the same files in the same run, under
# Wine; and the putting back against a MoveFileExA loop that puts copies back
# over the same files. Target: save and restore each at most 1.2 times the
# copy loop. With --other-drive the home folder lies on Z:\dev\shm\ (tmpfs,
# another Linux file system) and the state is kept on C:, so it comes back
# by copies.
#   bench/saved_state_bench.sh [--other-drive] [ROUNDS] [FILES] [MEGABYTES]
#   (default 3 rounds, 2000 files, 200 MB)
# TOVRIN_BUILD names another build folder (see bench/in-wine.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/in-wine.sh
if [[ ${1:-} != --inside ]]; then
  drive=same
  if [[ ${1:-} == --other-drive ]]; then
    drive=other
    shift
  fi
  run_in_wine "saved_state_bench" "$drive" "${1:-3}" "${2:-2000}" "${3:-200}"
fi
if [[ $2 == other ]]; then
  "$WINE64" "$build/bin/saved_state_bench.exe" "$3" "$4" "$5" 'Z:\dev\shm\' | tr -d '\r'
else
  "$WINE64" "$build/bin/saved_state_bench.exe" "$3" "$4" "$5" | tr -d '\r'
fi
