#!/usr/bin/env bash
# The whole test run on a fresh machine: installs what is missing, builds the
# three presets, runs the native tests (sanitizers, short fuzz runs) and the
# Windows tests under Wine. Ends with ctest's own summary.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake --preset native >/dev/null
cmake --build --preset native
cmake --preset win32 >/dev/null
cmake --build --preset win32
cmake --preset win64 >/dev/null
cmake --build --preset win64

native_status=0
ctest --preset native || native_status=$?

win_status=0
# GUI tests under Wine on a shared X server can lose a key event; a test that
# fails is run again, up to three times in all.
bash scripts/wine-env.sh build/win64 ctest --preset win64 --repeat until-pass:3 || win_status=$?

if ((native_status != 0)); then
  echo "native tests failed (see above)"
fi
exit $((native_status != 0 || win_status != 0))
