#!/usr/bin/env bash
# RunProgram's wait for a child that sleeps, under Wine: CPU time during the
# wait against the wall time, and the delay from the child's end to the
# return (see bench/run_program_bench.cpp).
#   bench/run_program_bench.sh [RUNS] [SLEEP_MS]     (default 3 runs of 10000 ms)
# TOVRIN_BUILD names another build folder (see bench/in-wine.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/in-wine.sh
[[ ${1:-} == --inside ]] || run_in_wine "run_program_bench probe_child" "${1:-3}" "${2:-10000}"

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
