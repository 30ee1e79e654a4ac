#!/usr/bin/env bash
# Fails when an executable imports a DLL that is not Windows' own (a MinGW
# runtime DLL would make Tovrin.exe fail to start on a user's machine).
#   check-imports.sh OBJDUMP EXE...
set -euo pipefail
objdump=$1
shift
allowed='^(kernel32|user32|gdi32|advapi32|shell32|comctl32|comdlg32|winspool\.drv|ole32|oleaut32|shlwapi|version|msvcrt|hhctrl\.ocx|winmm|ws2_32|api-ms-win-crt-[a-z0-9-]+|ucrtbase)\.?(dll)?$'
status=0
for exe in "$@"; do
  if [[ ! -f $exe ]]; then
    echo "missing: $exe"
    status=1
    continue
  fi
  dlls=$("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
  [[ -n $dlls ]] || { echo "$exe: no import table read"; status=1; continue; }
  for dll in $dlls; do
    if ! [[ $dll =~ $allowed ]]; then
      echo "$exe imports $dll"
      status=1
    fi
  done
  echo "$exe: $(echo $dlls | tr '\n' ' ')"
done
exit $status
