#!/usr/bin/env bash
# Tovrin.exe's start-up, from process start to its status window's first log
# line, against a bare Win32 program that makes one window and ends on its
# first paint; both under the same Wine, alternating (see
# bench/startup_bench.cpp).
#   bench/startup_bench.sh [RUNS]     (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/in-wine.sh
[[ ${1:-} == --inside ]] || run_in_wine "startup_bench startup_bare Tovrin probe_child" "${1:-20}"
runs=$2
bin=build/win64/bin

home="$WINEPREFIX/drive_c/tovrin-startup-bench"
rm -rf "$home" && mkdir -p "$home"
cp "$bin/probe_child.exe" "$home/App.exe"
"$WINE64" "$bin/startup_bench.exe" "$runs" 'C:\tovrin-startup-bench\'
rm -rf "$home"
