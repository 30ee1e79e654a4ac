#!/usr/bin/env bash
# Size of Tovrin.exe, stripped, for both targets against their limits, with
# the DLLs it imports (only Windows' own may appear).
#   bench/size.sh            builds both with their presets (win64, win32)
#   bench/size.sh --no-build reads build/win64 and build/win32 as they are
# The win64 preset keeps debug information for the tests; its size is that
# of a stripped copy, which is what the release build (-s) gives.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ ${1:-} != --no-build ]]; then
  for preset in win64 win32; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target Tovrin >/dev/null
  done
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
# preset, tool prefix, limit in KB
for row in "win64 x86_64-w64-mingw32 300" "win32 i686-w64-mingw32 350"; do
  read -r preset tools limit <<<"$row"
  exe=build/$preset/bin/Tovrin.exe
  if [[ ! -f $exe ]]; then
    echo "$preset: no $exe (build it with the $preset preset)"
    status=1
    continue
  fi
  cp "$exe" "$scratch/Tovrin.exe"
  "$tools-strip" "$scratch/Tovrin.exe"
  bytes=$(stat -c %s "$scratch/Tovrin.exe")
  imports=$("$tools-objdump" -p "$scratch/Tovrin.exe" | awk '/DLL Name:/ { printf "%s ", $3 }')
  awk -v p="$preset" -v b="$bytes" -v l="$limit" 'BEGIN {
    printf "%s Tovrin.exe stripped: %d bytes = %.1f KB; limit %d KB: %s\n", p, b, b / 1024, l,
           (b <= l * 1024) ? "met" : "MISSED"
  }'
  echo "  imports: $imports"
  (( bytes <= limit * 1024 )) || status=1
done
exit "$status"
