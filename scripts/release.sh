#!/usr/bin/env bash
# Builds the release: one zip per architecture, Tovrin-<version>-win64.zip and
# Tovrin-<version>-win32.zip, each holding Tovrin.exe, INTEGRATION.md,
# LICENSE.txt and include/tovrin/StartTovrin.h, and SHA256SUMS beside them,
# all in build/release/. The version is project()'s in CMakeLists.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
# The test command has run the set-up just before.
[[ ${TOVRIN_SETUP_DONE:-} == 1 ]] || bash scripts/setup.sh

out=build/release
rm -rf "$out"
mkdir -p "$out"
for preset in win64 win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target Tovrin
  rm -rf "build/$preset/package"
  # CPack runs the install rules into its own staging folder under the
  # build folder and zips what they put there.
  cpack --config "build/$preset/CPackConfig.cmake" >/dev/null
  mv "build/$preset/package/"Tovrin-*-"$preset".zip "$out/"
  rm -rf "build/$preset/package"
done
(cd "$out" && sha256sum Tovrin-*.zip >SHA256SUMS)
echo "release: $out"
(cd "$out" && ls -l Tovrin-*.zip | awk '{ printf "  %-28s %8d bytes\n", $9, $5 }' && cat SHA256SUMS)
