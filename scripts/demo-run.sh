#!/usr/bin/env bash
# The demo inside the Wine environment (started by scripts/demo.sh): a home
# folder with the sample application, two patches and a conversion program,
# then a real update through Tovrin.exe, driven by DemoRun.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/win64/bin
home_unix=$PWD/build/win64/demo-home
mode=${DEMO_MODE:-patches}
demo_mode=$mode

rm -rf "$home_unix"
mkdir -p "$home_unix"
version() { cp "$bin/SampleApp.exe" "$2"; printf '\nSAMPLE-VERSION:%s\n' "$1" >>"$2"; }
version 1.0 "$home_unix/App.exe"
cp "$bin/Tovrin.exe" "$home_unix/Tovrin.exe"
home_win="Z:${home_unix//\//\\}\\"

# The last patch: version 1.2, a version that fails at start (BROKEN, put
# back after it failed), or a patch that stops half-way (UNDO, the series
# undone from the question; UNATTENDED, undone by Tovrin itself).
answer=
case $mode in
  patches) last=1.2 ;;
  BROKEN) last=1.2-broken answer="Put Back" ;;
  UNDO) last=1.2-failing answer="Undo Update" ;;
  # Nobody answers: Tovrin undoes the series by itself (/SILENT).
  UNATTENDED) last=1.2-failing answer="/SILENT" ;;
esac
if [[ -n ${last:-} ]]; then
  mode=patches
  mkdir -p "$home_unix/patches"
  version 1.1 "$home_unix/patches/01Patch1.exe"
  version "$last" "$home_unix/patches/02Patch2.exe"
  # Patches run oldest first: 01Patch1 was delivered a day before 02Patch2.
  touch -d '2 days ago' "$home_unix/patches/01Patch1.exe"
  touch -d '1 day ago' "$home_unix/patches/02Patch2.exe"
  version convert "$home_unix/Convert.exe"
  arg="${home_win}patches\\"
else
  if [[ $mode == POKED ]]; then
    version 1.0-poked "$home_unix/App.pkd" # the build that POKED puts in place
  fi
  arg=$mode
fi

echo "Home folder: $home_win"
# DemoRun prints Tovrin's record as it is, in UTF-8. Printed straight to a
# terminal it would be read as Windows-1252 on its way through Wine's console
# (the C library's printf converts from the ANSI code page there, whatever
# the console's own code page) and «RESTART» came out as Â«RESTARTÂ»; through
# a pipe the bytes go out as they are, line by line, and the terminal shows
# the UTF-8 it gets.
"$WINE64" "$bin/DemoRun.exe" "$home_win" "$arg" ${answer:+"$answer"} | cat
echo
if [[ -f $home_unix/screen.bmp ]]; then
  mkdir -p build/demo
  convert "$home_unix/screen.bmp" build/demo/demo-screen.png
  if [[ $demo_mode == UNATTENDED ]]; then
    # An unattended run keeps no window open for anyone to read.
    echo "Screenshot of the screen at the end of the run: build/demo/demo-screen.png"
  else
    echo "Screenshot of the status window at the end of the run: build/demo/demo-screen.png"
  fi
fi
if [[ $mode == patches ]]; then
  echo "Home folder now: $(cd "$home_unix" && ls | grep -v -e '^screen.bmp$' | tr '\n' ' ')"
  echo "Application version: $(tail -c 64 "$home_unix/App.exe" | sed -n 's/^SAMPLE-VERSION://p')"
  [[ -d $home_unix/patches ]] && echo "Patches waiting: $(ls "$home_unix/patches" | tr '\n' ' ')"
  echo "Patch folder left: $( [[ -d $home_unix/patches ]] && echo yes || echo "no (removed once empty)")"
fi
