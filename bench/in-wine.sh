# Sourced by the Windows benchmarks. A benchmark script runs twice: first on
# Linux, where it builds what it needs, then inside the build's Wine, where
# it measures. TOVRIN_BUILD names another build folder (default build/win64,
# configured with the win64 preset).
build=${TOVRIN_BUILD:-build/win64}

# Builds TARGETS (one word, blank-separated) and runs the calling script
# again inside the build's Wine, with --inside before ARGS. Does not return.
#   run_in_wine TARGETS [ARGS...]
run_in_wine() {
  local targets=$1
  shift
  if [[ $build == build/win64 ]]; then
    cmake --preset win64 >/dev/null
  fi
  # shellcheck disable=SC2086 # one target per word
  cmake --build "$build" --parallel 2 --target $targets >/dev/null
  exec bash scripts/wine-env.sh "$build" bash "$0" --inside "$@"
}
