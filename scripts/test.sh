#!/usr/bin/env bash
# The whole test run on a fresh machine: installs what is missing, builds the
# three presets and the release (twice, to compare), runs the native tests
# (sanitizers, short fuzz runs), the naming check, the Windows tests of the
# 64-bit build under 64-bit Wine (and a few of them again under a Chinese
# locale) and the same tests of the 32-bit release build under 32-bit Wine:
# run by the kernel where it runs 32-bit programs, under QEMU's user-mode
# emulator where it refuses them (setup.sh sets that up). Where neither can
# run them, only the 32-bit Tovrin.exe is built. Each stage opens with a
# heading ("== build"); the summary at the end has one line for each suite,
# then the time of each stage.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each stage starts with a heading; the summary gives the time each took.
stage_names=()
stage_times=()
stage_name=""
stage_start=0
# Ends the running stage, if any, and starts the stage named (none if empty).
#   stage [NAME]
stage() {
  if [[ -n $stage_name ]]; then
    stage_names+=("$stage_name")
    stage_times+=($((SECONDS - stage_start)))
  fi
  stage_name=${1:-}
  stage_start=$SECONDS
  if [[ -n $stage_name ]]; then
    echo
    echo "== $stage_name"
  fi
}
# 75 -> "1 min 15 s", 40 -> "40 s".
duration() {
  if (($1 >= 60)); then echo "$(($1 / 60)) min $(($1 % 60)) s"; else echo "$1 s"; fi
}

stage "set-up"
bash scripts/setup.sh

# Whether the 32-bit suite can run here: where the kernel runs 32-bit
# programs itself (0), or where it refuses them and QEMU's user-mode emulator
# runs them (3: setup.sh has registered it; the probe tells an emulated run
# from a native one).
probe32=0
bash scripts/can-run-32bit.sh || probe32=$?
win32_suite=no
((probe32 == 0 || probe32 == 3)) && win32_suite=yes

stage "build"
if [[ $win32_suite == yes ]]; then
  echo "building the native, win32 and win64 presets"
else
  # Without the 32-bit suite only the 32-bit Tovrin.exe is used (its
  # imports are checked and it is released): its tests and benchmarks are
  # not built.
  echo "building the native and win64 presets, and of win32 Tovrin.exe alone (no 32-bit suite here)"
fi
cmake --preset native >/dev/null
cmake --build --preset native
cmake --preset win32 >/dev/null
if [[ $win32_suite == yes ]]; then
  cmake --build --preset win32
else
  cmake --build --preset win32 --target Tovrin
fi
cmake --preset win64 >/dev/null
cmake --build --preset win64

stage "release"
# The release zips and their checksums, as an integrator gets them; a
# second build of the same sources must give the same bytes.
TOVRIN_SETUP_DONE=1 bash scripts/release.sh
reproducible_status=0
bash scripts/check-reproducible.sh || reproducible_status=$?

stage "native tests"
native_status=0
ctest --preset native || native_status=$?

stage "naming"
# One naming convention, in every source file.
naming_status=0
bash scripts/check-naming.sh || naming_status=$?

# Tests known to be unreliable under Wine, each with the reason it fails
# now and then; only these are run again when they fail (up to twice more).
# Any other failure is a fault to find, not a thing to run again. None is
# known now; a test that joins the list names its measured cause here.
unreliable=(
)
# Tests of the 32-bit build left out where it runs under QEMU's user-mode
# emulator, each with the measured cause that no change of ours can remove.
# Any other test that fails only there is a fault to find. None is left out
# now.
left_out_when_emulated=(
)

# Runs one preset's Windows suite under its Wine, re-runs the failed tests of
# the list above, and prints how many re-runs were needed, under the name
# SUITE (reruns_of[SUITE] keeps the count). CTEST_ARGS go to every ctest of
# the suite; TOVRIN_LOCALE, when set, to every Wine of it.
#   windows_suite SUITE PRESET [CTEST_ARGS...]
windows_suite() {
  local suite=$1 preset=$2 status=0 reruns=0 failed=() still=() name pattern
  shift 2
  local failed_log=build/$preset/Testing/Temporary/LastTestsFailed.log
  rm -f "$failed_log"
  bash scripts/wine-env.sh "build/$preset" ctest --preset "$preset" "$@" || status=$?
  if ((status != 0)) && [[ -s $failed_log ]]; then
    mapfile -t failed < <(cut -d: -f2- "$failed_log")
    status=0
    for name in "${failed[@]}"; do
      if ! printf '%s\n' "${unreliable[@]}" | grep -qxF -- "$name"; then
        still+=("$name")
        continue
      fi
      local passed=no try
      for try in 1 2; do
        reruns=$((reruns + 1))
        echo "$suite: running $name again (known to be unreliable under Wine)"
        pattern=$(printf '%s' "$name" | sed 's/[][\\.*^$+?(){}|]/\\&/g')
        if bash scripts/wine-env.sh "build/$preset" ctest --preset "$preset" "$@" -R "^$pattern\$"; then
          passed=yes
          break
        fi
      done
      [[ $passed == yes ]] || still+=("$name")
    done
    ((${#still[@]} == 0)) || status=1
  fi
  echo "$suite: $reruns re-runs needed"
  reruns_of[$suite]=$reruns
  return $status
}
declare -A reruns_of=()

stage "64-bit Windows tests"
win64_status=0
windows_suite win64 win64 || win64_status=$?

# Callers on a Chinese system, where the keywords' Windows-1252 bytes 171
# and 187 lead two-byte characters (ANSI code page 936): the sample
# application asks for each mode through StartTovrin.h, and a home folder
# named in Ukrainian, which code page 936 lacks, is restarted, patched and
# uninstalled through the Unicode calls (the main suite names it in
# Chinese). The other tests start Tovrin as ANSI callers on a Western code
# page do, which cannot pass the keywords here.
# In a prefix of its own.
chinese_label="64-bit Windows tests under a Chinese locale (code page 936)"
stage "$chinese_label"
chinese_tests='^(StartTovrin\..*|UpdateRunTest\.SampleApplicationAsksForTheUpdateItself|UpdateRunWithBlanksTest\.SampleApplicationAsksForEachMode|ScriptNamesTest\..*)$'
chinese_status=0
TOVRIN_LOCALE=zh_CN.UTF-8 windows_suite "win64 (zh_CN.UTF-8)" win64 -R "$chinese_tests" ||
  chinese_status=$?

# The 32-bit suite, where the probe above says it can run.
win32_status=0
win32_label="32-bit Windows tests"
if [[ $win32_suite == yes ]]; then
  win32_args=()
  if ((probe32 == 3)); then
    win32_label="32-bit Windows tests (emulated)"
    if ((${#left_out_when_emulated[@]} > 0)); then
      # -E replaces the preset's filter, so it is repeated here.
      win32_args=(-E "^CrashSafety\\.|^($(printf '%s|' "${left_out_when_emulated[@]}" | sed 's/[][\\.*^$+?(){}]/\\&/g; s/|$//'))\$")
    fi
  fi
  stage "$win32_label"
  windows_suite win32 win32 "${win32_args[@]}" || win32_status=$?
else
  stage "32-bit Tovrin.exe imports"
  # The suite's import-table check needs no Wine: the release is checked anyway.
  for rule in "" --known-dlls; do
    bash scripts/check-imports.sh $rule i686-w64-mingw32-objdump build/win32/bin/Tovrin.exe ||
      win32_status=$?
  done
fi
stage

echo
echo "== summary"
((reproducible_status == 0)) && echo "release zips: the same from a second build" ||
  echo "release zips: FAILED, a second build differs (see above)"
((native_status == 0)) && echo "native tests: passed" || echo "native tests: FAILED (see above)"
((naming_status == 0)) && echo "naming: passed" ||
  echo "naming: FAILED (see above)"
((win64_status == 0)) && echo "64-bit Windows tests: passed" || echo "64-bit Windows tests: FAILED (see above)"
echo "64-bit Windows tests: ${reruns_of[win64]} re-runs needed"
((chinese_status == 0)) && echo "$chinese_label: passed" || echo "$chinese_label: FAILED (see above)"
echo "$chinese_label: ${reruns_of["win64 (zh_CN.UTF-8)"]} re-runs needed"
if [[ $win32_suite == yes ]]; then
  ((win32_status == 0)) && echo "$win32_label: passed" || echo "$win32_label: FAILED (see above)"
  echo "$win32_label: ${reruns_of[win32]} re-runs needed"
  if ((${#left_out_when_emulated[@]} > 0)) && ((probe32 == 3)); then
    echo "$win32_label: ${#left_out_when_emulated[@]} left out (listed in scripts/test.sh)"
  fi
else
  if ((probe32 == 1)); then
    echo "32-bit Windows tests skipped: this kernel cannot run 32-bit programs, nor can they be emulated here"
  else
    echo "32-bit Windows tests skipped: cannot tell whether this machine runs 32-bit programs"
  fi
  ((win32_status == 0)) && echo "32-bit Tovrin.exe imports: passed" || echo "32-bit Tovrin.exe imports: FAILED (see above)"
fi
for i in "${!stage_names[@]}"; do
  echo "time of ${stage_names[i]}: $(duration "${stage_times[i]}")"
done
echo "time in all: $(duration "$SECONDS")"
exit $((reproducible_status != 0 || native_status != 0 || naming_status != 0 || win64_status != 0 ||
  chinese_status != 0 || win32_status != 0))
