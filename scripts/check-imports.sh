#!/usr/bin/env bash
# Fails when an executable imports a DLL that is not Windows' own (a MinGW
# runtime DLL would make Tovrin.exe fail to start on a user's machine).
#   check-imports.sh [--known-dlls] OBJDUMP EXE...
# With --known-dlls, only DLLs on Windows' list of known DLLs may be imported:
# Windows maps those from the system folder whatever the search order, while
# any other imported DLL is looked for in the program's folder first, before
# the program's first line runs, so a DLL planted there would run with the
# program's rights. Such DLLs are loaded by full path on first use instead.
# The rule also refuses functions that Windows forwards from a known DLL to
# one that is not (advapi32's CryptoAPI calls go to cryptsp.dll): resolving
# the import loads that DLL by name, before the program's first line too.
set -euo pipefail
rule=windows
if [[ ${1:-} == --known-dlls ]]; then
  rule=known
  shift
fi
objdump=$1
shift
windows='^(kernel32|user32|gdi32|advapi32|shell32|comctl32|comdlg32|winspool\.drv|ole32|oleaut32|shlwapi|version|msvcrt|hhctrl\.ocx|winmm|ws2_32|api-ms-win-crt-[a-z0-9-]+|ucrtbase)\.?(dll)?$'
# The known DLLs common to Windows XP (with the DLLs its known DLLs import,
# which it maps the same way) up to Windows 11. Not the C runtime's API set
# names: before Windows 10 they are plain files that are searched for.
known='^(kernel32|user32|gdi32|advapi32|shell32|shlwapi|msvcrt|comdlg32|ole32|oleaut32|imm32|rpcrt4|ws2_32)\.dll$'
if [[ $rule == known ]]; then
  allowed=$known
else
  allowed=$windows
fi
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
      if [[ $rule == known ]]; then
        echo "$exe imports $dll, which is not a known DLL: load it by full path in the system folder"
      else
        echo "$exe imports $dll"
      fi
      status=1
    fi
  done
  if [[ $rule == known ]]; then
    forwarded=$("$objdump" -p "$exe" | awk '
      /DLL Name:/ { dll = tolower($3); next }
      dll == "advapi32.dll" && NF >= 3 && $1 ~ /^[0-9a-f]+$/ && $NF ~ /^Crypt/ { print $NF }')
    for name in $forwarded; do
      echo "$exe imports $name from advapi32.dll, which Windows forwards to cryptsp.dll: look it up at run time"
      status=1
    done
  fi
  echo "$exe: $(echo $dlls | tr '\n' ' ')"
done
exit $status
