#!/usr/bin/env bash
# Tovrin.exe waiting for the calling application to close, under Wine:
# 1. its CPU time while the application keeps its window open, against a
#    baseline measured over the same seconds (idle_bench.exe, one window and
#    a plain GetMessage loop), from the run times of all their threads in
#    /proc (nanoseconds; the clock-tick figures have 10 ms steps);
# 2. the delay from the window's end to the log's "Done.", RUNS times for
#    each way the window can end, with its distribution, against the delay
#    of the measurement itself (handover_bench.exe, see its head).
#   bench/handover_bench.sh [SECONDS [RUNS]]     (default 10 s, 10 runs)
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/in-wine.sh
[[ ${1:-} == --inside ]] || run_in_wine "handover_bench idle_bench Tovrin probe_child windrive" "${1:-10}" "${2:-10}"
seconds=$2
runs=$3
bin=build/win64/bin
source bench/cpu-share.sh

home="$WINEPREFIX/drive_c/tovrin-bench"
rm -rf "$home" && mkdir -p "$home"
# The relaunched "application" ends at once.
cp "$bin/probe_child.exe" "$home/App.exe"

fifo=$(mktemp -u) && mkfifo "$fifo"
"$WINE64" "$bin/handover_bench.exe" hold "$seconds" >"$fifo" &
bench=$!
exec 3<"$fifo"
read -r line <&3 && [[ $line == ready* ]] || { echo "handover_bench: no start" >&2; exit 1; }
"$WINE64" "$bin/idle_bench.exe" &
baseline=$!
# The baseline's start-up must not fall into the measurement.
"$WINE64" "$bin/windrive.exe" wait "Idle Bench Baseline" 30000 >/dev/null
sleep 1
"$WINE64" "$bin/Tovrin.exe" App.exe "«RESTART»" 'C:\tovrin-bench\' Tovrin Bench App &
tovrin=$!

read -r line <&3 && [[ $line == measure* ]] || { echo "handover_bench: Tovrin did not start waiting" >&2; exit 1; }
t0=$(now_ms); a0=$(cpu_ns "$tovrin"); b0=$(cpu_ns "$baseline")
read -r line <&3 && [[ $line == measured* ]] || { echo "handover_bench: measurement cut short" >&2; exit 1; }
t1=$(now_ms); a1=$(cpu_ns "$tovrin"); b1=$(cpu_ns "$baseline")
cat <&3
wait "$bench"
wait "$tovrin"
"$WINE64" "$bin/windrive.exe" close "Idle Bench Baseline" || kill "$baseline"
wait "$baseline" || true
rm -f "$fifo"

cpu_report_ns "waiting for the window" $((t1 - t0)) $((a1 - a0)) $((b1 - b0)) 0.05
echo
"$WINE64" "$bin/handover_bench.exe" delays "$runs" 'C:\tovrin-bench\'
rm -rf "$home" "$WINEPREFIX"/drive_c/tovrin-bench-*
