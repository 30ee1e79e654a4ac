#!/usr/bin/env bash
# Takes docs/screenshot-main.png: Tovrin under Wine with its maximised main
# window and the status window open, then closes it again.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target Tovrin windrive >/dev/null
mkdir -p docs
exec bash scripts/wine-env.sh build/win64 bash -c '
  set -euo pipefail
  bin=build/win64/bin
  "$WINE64" "$bin/Tovrin.exe" &
  tovrin=$!
  "$WINE64" "$bin/windrive.exe" wait "Self-Update Status" 30000
  import -display "$DISPLAY" -window root docs/screenshot-main.png
  "$WINE64" "$bin/windrive.exe" close "Self-Update Status"
  wait "$tovrin"
  echo "docs/screenshot-main.png written"
'
