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
# With --depth, a chain of nested folders against a flat folder of as many
# files, each against a plain loop that makes the same tree by full paths
# (see bench/saved_state_depth_bench.cpp):
#   bench/saved_state_bench.sh --depth [ENTRIES...]   (default 2000)
# TOVRIN_BUILD names another build folder (see bench/in-wine.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/in-wine.sh
if [[ ${1:-} != --inside ]]; then
  if [[ ${1:-} == --depth ]]; then
    shift
    run_in_wine "saved_state_depth_bench" depth "$@"
  fi
  drive=same
  if [[ ${1:-} == --other-drive ]]; then
    drive=other
    shift
  fi
  run_in_wine "saved_state_bench" "$drive" "${1:-3}" "${2:-2000}" "${3:-200}"
fi
if [[ $2 == depth ]]; then
  shift 2
  "$WINE64" "$build/bin/saved_state_depth_bench.exe" "$@" | tr -d '\r'
elif [[ $2 == other ]]; then
  "$WINE64" "$build/bin/saved_state_bench.exe" "$3" "$4" "$5" 'Z:\dev\shm\' | tr -d '\r'
else
  "$WINE64" "$build/bin/saved_state_bench.exe" "$3" "$4" "$5" | tr -d '\r'
fi
