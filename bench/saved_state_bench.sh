#!/usr/bin/env bash
# Keeping a home folder's state (2,000 files, 200 MB) and putting it back,
# against a plain CopyFileA loop over the same files in the same run, under
# Wine. Target: each at most 1.2 times the loop. With --other-drive the home
# folder lies on Z:\dev\shm\ (tmpfs) and the state is kept on C:, so it comes
# back by copies.
#   bench/saved_state_bench.sh [ROUNDS] [FILES] [MEGABYTES] [--other-drive]
#   (default 3, 2000, 200)
# TOVRIN_BUILD names another build folder (see bench/in-wine.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/in-wine.sh
[[ ${1:-} == --inside ]] ||
  run_in_wine "saved_state_bench" "${1:-3}" "${2:-2000}" "${3:-200}" "${4:-}"
if [[ $5 == --other-drive ]]; then
  "$WINE64" "$build/bin/saved_state_bench.exe" "$2" "$3" "$4" 'Z:\dev\shm\' | tr -d '\r'
else
  "$WINE64" "$build/bin/saved_state_bench.exe" "$2" "$3" "$4" | tr -d '\r'
fi
