#!/usr/bin/env bash
# The whole test run on a fresh machine: installs what is missing, builds the
# three presets, runs the native tests (sanitizers, short fuzz runs), the
# Windows tests of the 64-bit build under 64-bit Wine and, where the kernel
# runs 32-bit programs, the same tests of the 32-bit release build under
# 32-bit Wine. Ends with ctest's own summaries.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake --preset native >/dev/null
cmake --build --preset native
cmake --preset win32 >/dev/null
cmake --build --preset win32
cmake --preset win64 >/dev/null
cmake --build --preset win64
# The release zips and their checksums, as an integrator gets them.
bash scripts/release.sh

native_status=0
ctest --preset native || native_status=$?

# GUI tests under Wine on a shared X server can lose a key event; a test that
# fails is run again, up to three times in all.
win64_status=0
bash scripts/wine-env.sh build/win64 ctest --preset win64 --repeat until-pass:3 || win64_status=$?

win32_status=0
win32_ran=no
if bash scripts/can-run-32bit.sh; then
  win32_ran=yes
  bash scripts/wine-env.sh build/win32 ctest --preset win32 --repeat until-pass:3 || win32_status=$?
fi

echo
echo "== summary"
((native_status == 0)) && echo "native tests: passed" || echo "native tests: FAILED (see above)"
((win64_status == 0)) && echo "64-bit Windows tests: passed" || echo "64-bit Windows tests: FAILED (see above)"
if [[ $win32_ran == yes ]]; then
  ((win32_status == 0)) && echo "32-bit Windows tests: passed" || echo "32-bit Windows tests: FAILED (see above)"
else
  echo "32-bit Windows tests skipped: this kernel cannot run 32-bit programs"
fi
exit $((native_status != 0 || win64_status != 0 || win32_status != 0))
