# Sourced by the CPU benchmarks: CPU time from /proc (under Wine,
# GetProcessTimes of another process reports the caller's own) and the
# report of Tovrin's share of the wall time against a baseline process.

# utime + stime, in clock ticks (fields 14 and 15 after the command name).
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
now_ms() { date +%s%3N; }

# cpu_report WHAT WALL_MS TOVRIN_TICKS BASELINE_TICKS
cpu_report() {
  awk -v what="$1" -v wall="$2" -v a="$3" -v b="$4" -v hz="$(getconf CLK_TCK)" 'BEGIN {
    ta = a * 1000 / hz; tb = b * 1000 / hz
    printf "%s for %d ms wall time (CPU clock tick %d ms)\n", what, wall, 1000 / hz
    printf "Tovrin.exe:                %6.0f ms CPU = %.2f %% of wall time\n", ta, 100 * ta / wall
    printf "baseline, GetMessage loop: %6.0f ms CPU = %.2f %% of wall time\n", tb, 100 * tb / wall
    if (tb > 0) printf "ratio Tovrin / baseline: %.2f\n", ta / tb
    printf "target under 1 %% of wall time: %s\n", (100 * ta / wall < 1) ? "met" : "MISSED"
  }'
}

# Run time of all threads of a process in nanoseconds (the first field of
# each thread's schedstat): finer than the clock ticks above.
cpu_ns() {
  local total=0 task value
  for task in /proc/"$1"/task/*/schedstat; do
    read -r value _ <"$task" 2>/dev/null || continue
    total=$((total + value))
  done
  echo "$total"
}

# cpu_report_ns WHAT WALL_MS TOVRIN_NS BASELINE_NS MAX_EXTRA_PERCENT
# The target: Tovrin's share at most MAX_EXTRA_PERCENT of a core above the
# baseline's.
cpu_report_ns() {
  awk -v what="$1" -v wall="$2" -v a="$3" -v b="$4" -v extra="$5" 'BEGIN {
    ta = a / 1e6; tb = b / 1e6; pa = 100 * ta / wall; pb = 100 * tb / wall
    printf "%s for %d ms wall time\n", what, wall
    printf "Tovrin.exe:                %8.2f ms CPU = %.3f %% of a core\n", ta, pa
    printf "baseline, GetMessage loop: %8.2f ms CPU = %.3f %% of a core\n", tb, pb
    printf "difference: %+.3f %% of a core\n", pa - pb
    printf "target at most %.2f %% of a core above the baseline: %s\n", extra, (pa - pb <= extra) ? "met" : "MISSED"
  }'
}
