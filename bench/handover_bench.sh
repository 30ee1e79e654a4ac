#!/usr/bin/env bash
# Tovrin.exe waiting for the calling application to close: its CPU time while
# the application keeps its window open, as a share of the wall time and
# against a baseline measured over the same seconds (idle_bench.exe, one
# window and a plain GetMessage loop), then the delay from the window's end
# to the log's "Done." (measured by handover_bench.exe, which owns the window).
#   bench/handover_bench.sh [SECONDS]     (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ ${1:-} != --inside ]]; then
  cmake --preset win64 >/dev/null
  cmake --build --preset win64 --target handover_bench idle_bench Tovrin probe_child windrive >/dev/null
  exec bash scripts/wine-env.sh build/win64 bash "$0" --inside "${1:-10}"
fi
seconds=$2
bin=build/win64/bin
source bench/cpu-share.sh

home="$WINEPREFIX/drive_c/tovrin-bench"
rm -rf "$home" && mkdir -p "$home"
# The relaunched "application" ends at once.
cp "$bin/probe_child.exe" "$home/App.exe"

fifo=$(mktemp -u) && mkfifo "$fifo"
"$WINE64" "$bin/handover_bench.exe" "$seconds" >"$fifo" &
bench=$!
exec 3<"$fifo"
read -r line <&3 && [[ $line == ready* ]] || { echo "handover_bench: no start" >&2; exit 1; }
"$WINE64" "$bin/idle_bench.exe" &
baseline=$!
"$WINE64" "$bin/Tovrin.exe" App.exe "«RESTART»" 'C:\tovrin-bench\' Tovrin Bench App &
tovrin=$!

read -r line <&3 && [[ $line == measure* ]] || { echo "handover_bench: Tovrin did not start waiting" >&2; exit 1; }
t0=$(now_ms); a0=$(cpu_ticks "$tovrin"); b0=$(cpu_ticks "$baseline")
read -r line <&3 && [[ $line == measured* ]] || { echo "handover_bench: measurement cut short" >&2; exit 1; }
t1=$(now_ms); a1=$(cpu_ticks "$tovrin"); b1=$(cpu_ticks "$baseline")
cat <&3
wait "$bench"
wait "$tovrin"
"$WINE64" "$bin/windrive.exe" close "Idle Bench Baseline" || kill "$baseline"
wait "$baseline" || true
rm -f "$fifo"
rm -rf "$home"

cpu_report "waiting for the window" $((t1 - t0)) $((a1 - a0)) $((b1 - b0))
