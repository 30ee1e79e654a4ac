#!/usr/bin/env bash
# Exit status 0 when this kernel runs 32-bit x86 programs. Asks the kernel
# itself: assembles and runs a three-instruction 32-bit program that exits
# with 0. A kernel without 32-bit support refuses it ("Exec format error").
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/probe32.XXXXXX")
trap 'rm -rf "$dir"' EXIT
printf '.globl _start\n_start:\n movl $1, %%eax\n xorl %%ebx, %%ebx\n int $0x80\n' >"$dir/p.s"
as --32 -o "$dir/p.o" "$dir/p.s" 2>/dev/null && ld -m elf_i386 -o "$dir/p" "$dir/p.o" 2>/dev/null || exit 1
"$dir/p" 2>/dev/null
