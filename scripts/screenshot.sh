#!/usr/bin/env bash
# Takes docs/screenshot-main.png: Tovrin under Wine in a restart run that
# waits for the running application (a hidden window held by windrive), so
# the maximised main window and the status window are open. Then lets the
# run end: Tovrin relaunches the application (a copy of probe_child.exe in a
# scratch home folder) and closes.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target Tovrin windrive probe_child >/dev/null
mkdir -p docs
exec bash scripts/wine-env.sh build/win64 bash -c '
  set -euo pipefail
  bin=build/win64/bin
  home="$WINEPREFIX/drive_c/tovrin-screenshot"
  rm -rf "$home" && mkdir -p "$home"
  cp "$bin/probe_child.exe" "$home/App.exe"
  "$WINE64" "$bin/windrive.exe" hold "Tamsel Sample App" &
  holder=$!
  "$WINE64" "$bin/Tovrin.exe" App.exe "«RESTART»" "C:\\tovrin-screenshot\\" Tamsel Sample App &
  tovrin=$!
  "$WINE64" "$bin/windrive.exe" wait-text "Self-Update Status" TMemo "close..." 30000
  "$WINE64" "$bin/windrive.exe" wait "Self-Update Status" 30000
  import -display "$DISPLAY" -window root docs/screenshot-main.png
  "$WINE64" "$bin/windrive.exe" close "Tamsel Sample App"
  wait "$holder" "$tovrin"
  rm -rf "$home"
  echo "docs/screenshot-main.png written"
'
