#!/usr/bin/env bash
# CPU time that Tovrin.exe uses while it idles with both windows open, as a
# share of the wall time, against a baseline measured over the same seconds:
# idle_bench.exe, one window and a plain GetMessage loop.
#   bench/idle_bench.sh [SECONDS]     (default 10)
# The figures come from /proc: under Wine, GetProcessTimes of another
# process reports the caller's own times.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ ${1:-} != --inside ]]; then
  cmake --preset win64 >/dev/null
  cmake --build --preset win64 --target idle_bench Tovrin windrive >/dev/null
  exec bash scripts/wine-env.sh build/win64 bash "$0" --inside "${1:-10}"
fi
seconds=$2
bin=build/win64/bin
hz=$(getconf CLK_TCK)

"$WINE64" "$bin/idle_bench.exe" &
baseline=$!
"$WINE64" "$bin/Tovrin.exe" &
tovrin=$!
"$WINE64" "$bin/windrive.exe" wait "Idle Bench Baseline" 30000
"$WINE64" "$bin/windrive.exe" wait "Self-Update Status" 30000

# utime + stime, in clock ticks (fields 14 and 15 after the command name).
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
now_ms() { date +%s%3N; }

t0=$(now_ms); a0=$(cpu_ticks "$tovrin"); b0=$(cpu_ticks "$baseline")
sleep "$seconds"
t1=$(now_ms); a1=$(cpu_ticks "$tovrin"); b1=$(cpu_ticks "$baseline")

"$WINE64" "$bin/windrive.exe" close "Self-Update Status"
"$WINE64" "$bin/windrive.exe" close "Idle Bench Baseline"
wait "$tovrin" "$baseline"

awk -v wall=$((t1 - t0)) -v a=$((a1 - a0)) -v b=$((b1 - b0)) -v hz="$hz" 'BEGIN {
  ta = a * 1000 / hz; tb = b * 1000 / hz
  printf "idle for %d ms wall time (CPU clock tick %d ms)\n", wall, 1000 / hz
  printf "Tovrin.exe, main and status window: %6.0f ms CPU = %.2f %% of wall time\n", ta, 100 * ta / wall
  printf "baseline, GetMessage loop:          %6.0f ms CPU = %.2f %% of wall time\n", tb, 100 * tb / wall
  if (tb > 0) printf "ratio Tovrin / baseline: %.2f\n", ta / tb
  printf "target under 1 %% of wall time: %s\n", (100 * ta / wall < 1) ? "met" : "MISSED"
}'
