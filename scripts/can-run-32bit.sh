#!/usr/bin/env bash
# Asks the kernel itself whether it runs 32-bit x86 programs: writes out a
# 93-byte 32-bit program that only exits with 0, and runs it. Needs nothing
# but bash, so it answers on a bare machine before any tool is installed.
# Exit status: 0 runs them; 1 cannot run them (the kernel refuses the
# program: "Exec format error"); 2 cannot tell (the program could not be
# written or ran otherwise), with the reason on stderr.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/probe32.XXXXXX") || { echo "can-run-32bit: no temporary folder" >&2; exit 2; }
trap 'rm -rf "$dir"' EXIT
# ELF header, one loadable segment at 0x08048000, then the code:
# mov eax, 1 (exit); xor ebx, ebx (status 0); int 0x80.
elf='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00'
elf+='\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00'
elf+='\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00'
elf+='\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08'
elf+='\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00'
elf+='\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80'
if ! printf "$elf" >"$dir/p" || ! chmod +x "$dir/p"; then
  echo "can-run-32bit: the probe could not be written to $dir" >&2
  exit 2
fi
error=$( { "$dir/p"; } 2>&1 )
status=$?
if ((status == 0)); then
  exit 0
fi
if [[ $error == *"Exec format error"* ]]; then
  exit 1
fi
echo "can-run-32bit: the probe ended with status $status: $error" >&2
exit 2
