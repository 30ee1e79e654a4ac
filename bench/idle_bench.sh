#!/usr/bin/env bash
# CPU time that Tovrin.exe uses while it idles with both windows open, as a
# share of the wall time, against a baseline measured over the same seconds:
# idle_bench.exe, one window and a plain GetMessage loop.
#   bench/idle_bench.sh [SECONDS]     (default 10)
# Tovrin idles after a restart run that ended with the Alt key held: the
# status window then stays open with its log. The figures come from /proc:
# under Wine, GetProcessTimes of another process reports the caller's own.
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/in-wine.sh
[[ ${1:-} == --inside ]] || run_in_wine "idle_bench Tovrin windrive probe_child" "${1:-10}"
seconds=$2
bin=build/win64/bin
source bench/cpu-share.sh
drive() { "$WINE64" "$bin/windrive.exe" "$@"; }

home="$WINEPREFIX/drive_c/tovrin-bench"
rm -rf "$home" && mkdir -p "$home"
cp "$bin/probe_child.exe" "$home/App.exe"
drive hold "Tovrin Bench App" &
holder=$!
"$WINE64" "$bin/idle_bench.exe" &
baseline=$!
"$WINE64" "$bin/Tovrin.exe" App.exe "«RESTART»" 'C:\tovrin-bench\' Tovrin Bench App &
tovrin=$!
drive wait "Idle Bench Baseline" 30000
drive wait-text "Self-Update Status" TMemo "close..." 30000

# Alt held while the run ends keeps the status window open.
drive activate "Self-Update Status"
drive keydown ALT
drive close "Tovrin Bench App"
wait "$holder"
drive wait-text "Self-Update Status" TMemo $'Launching new version...\r\n' 30000
# Another key meanwhile, so releasing Alt opens no menu.
drive key SHIFT
drive keyup ALT
drive wait "Self-Update Status" 30000

t0=$(now_ms); a0=$(cpu_ticks "$tovrin"); b0=$(cpu_ticks "$baseline")
sleep "$seconds"
t1=$(now_ms); a1=$(cpu_ticks "$tovrin"); b1=$(cpu_ticks "$baseline")

# Both must still run, with their windows: an ended process reports no ticks.
for pid in "$tovrin" "$baseline"; do
  if [[ $(sed 's/^.*) //' "/proc/$pid/stat" | cut -d' ' -f1) == Z ]]; then
    echo "idle_bench: process $pid ended during the measurement" >&2
    exit 1
  fi
done
drive wait "Self-Update Status" 1000 || { echo "idle_bench: no status window" >&2; exit 1; }

drive close "Self-Update Status"
drive close "Idle Bench Baseline"
wait "$tovrin" "$baseline"
rm -rf "$home"

cpu_report "idle with the main and the status window" $((t1 - t0)) $((a1 - a0)) $((b1 - b0))
