#!/usr/bin/env bash
# RunProgram's wait for a child that sleeps, under Wine: CPU time during the
# wait against the wall time, and the delay from the child's end to the
# return (see bench/run_program_bench.cpp).
#   bench/run_program_bench.sh [RUNS] [SLEEP_MS]     (default 3 runs of 10000 ms)
# TOVRIN_BUILD names another build folder (default build/win64, configured
# with the win64 preset).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TOVRIN_BUILD:-build/win64}

if [[ ${1:-} != --inside ]]; then
  if [[ $build == build/win64 ]]; then
    cmake --preset win64 >/dev/null
  fi
  cmake --build "$build" --target run_program_bench probe_child >/dev/null
  exec bash scripts/wine-env.sh "$build" bash "$0" --inside "${1:-3}" "${2:-10000}"
fi

# The wine server of this prefix: a wait costs it work too.
server=""
for dir in /proc/[0-9]*; do
  [[ $(cat "$dir/comm" 2>/dev/null) == wineserver* ]] || continue
  if tr '\0' '\n' <"$dir/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
    server=${dir#/proc/}
    break
  fi
done
# exec keeps the process id, so it is the bench's own.
bash -c 'exec "$WINE64" "$0" "$@" "$$"' "$build/bin/run_program_bench.exe" "$2" "$3" "${server:--}"
