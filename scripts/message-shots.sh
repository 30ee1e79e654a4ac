#!/usr/bin/env bash
# Screenshots of two of the program's messages for the README:
# docs/message-patch-failed.png and docs/message-uninstall.png.
#   bash scripts/message-shots.sh [BUILD_DIR]     (default build/win64)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(mkdir -p "${1:-build/win64}" && cd "${1:-build/win64}" && pwd)

if [[ -z ${WINE64:-} ]]; then
  cmake --build "$build" --target message_shots windrive
  exec bash scripts/wine-env.sh "$build" bash "$0" "$build"
fi

mkdir -p docs
shot() { # NAME KIND
  local geometry=$build/message-shot.txt
  rm -f "$geometry"
  "$WINE64" "$build/bin/message_shots.exe" "$2" "$(winepath_of "$geometry")" >/dev/null 2>&1 &
  local pid=$!
  for _ in $(seq 1 400); do [[ -s $geometry ]] && break; sleep 0.05; done
  [[ -s $geometry ]] || { echo "message-shots: no dialog for $1" >&2; kill "$pid"; return 1; }
  read -r left top width height <"$geometry"
  import -display "$DISPLAY" -window root "$build/message-shot-full.png"
  convert "$build/message-shot-full.png" -crop "$((width + 16))x$((height + 16))+$((left - 8))+$((top - 8))" +repage \
    "docs/$1.png"
  # The close box answers the dialog; the program then ends.
  "$WINE64" "$build/bin/windrive.exe" close "$3" >/dev/null 2>&1 || true
  wait "$pid" || true
  echo "docs/$1.png"
}
winepath_of() { echo "Z:${1//\//\\}"; }

shot message-patch-failed failure "Tamsel Self-Updater - Confirm"
shot message-uninstall uninstall "Tamsel Self-Updater - Stop!"
