#!/usr/bin/env bash
# Asks the machine whether it runs 32-bit x86 programs, and how: writes out a
# small 32-bit program and runs it. Needs nothing but bash, so it answers on
# a bare machine before any tool is installed.
#
# The program asks the kernel for the machine's name (uname) and exits with 0
# when it is "x86_64", with 3 otherwise. A 64-bit kernel that runs the
# program itself answers "x86_64"; QEMU's user-mode emulator, which runs it
# where the kernel refuses (registered with binfmt_misc), answers with the
# emulated CPU's name ("i686"). So a working emulator is never taken for the
# kernel, and setup.sh can tell whether its own registration is in place.
#
# Exit status:
#   0  the kernel runs 32-bit programs itself;
#   1  the kernel refuses them ("Exec format error") and user-mode emulation
#      cannot be set up here (the reason on stderr);
#   2  cannot tell (the program could not be written or ended otherwise),
#      with the reason on stderr;
#   3  the kernel refuses them, and QEMU's user-mode emulator runs them
#      already or can be set up to: an x86_64 host with apt, root or sudo,
#      and binfmt_misc mounted or known to the kernel (setup.sh sets it up).
# With -v it also prints one line on stdout: "native", "emulated: <the
# emulator's version line>", "can-emulate", "no", or "unknown".
set -u
verbose=no
[[ ${1:-} == -v ]] && verbose=yes
say() { [[ $verbose == yes ]] && echo "$1"; return 0; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/probe32.XXXXXX") || {
  echo "can-run-32bit: no temporary folder" >&2
  say unknown
  exit 2
}
trap 'rm -rf "$dir"' EXIT
# ELF header, one loadable segment at 0x08048000 (file and memory size
# 0x7b), then the code at 0x08048054:
#   sub esp, 400; mov ebx, esp; mov eax, 122 (newuname); int 0x80
#   xor ebx, ebx; cmp dword [esp+260], "x86_" (the machine field)
#   je +2; mov bl, 3; mov eax, 1 (exit); int 0x80
elf='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00'
elf+='\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00'
elf+='\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00'
elf+='\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08'
elf+='\x7b\x00\x00\x00\x7b\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00'
elf+='\x81\xec\x90\x01\x00\x00\x89\xe3\xb8\x7a\x00\x00\x00\xcd\x80'
elf+='\x31\xdb\x81\xbc\x24\x04\x01\x00\x00\x78\x38\x36\x5f'
elf+='\x74\x02\xb3\x03\xb8\x01\x00\x00\x00\xcd\x80'
if ! printf "$elf" >"$dir/p" || ! chmod +x "$dir/p"; then
  echo "can-run-32bit: the probe could not be written to $dir" >&2
  say unknown
  exit 2
fi
error=$( { "$dir/p"; } 2>&1)
status=$?
if ((status == 0)); then
  say native
  exit 0
fi
if ((status == 3)); then
  # Run once more with QEMU_VERSION set: QEMU then prints its version
  # instead of running the program, which names the emulator that the
  # kernel really starts (setup.sh compares it with the installed one).
  version=$(QEMU_VERSION=1 "$dir/p" 2>/dev/null | head -n 1)
  say "emulated: ${version:-an emulator that does not say its version}"
  exit 3
fi
if [[ $error != *"Exec format error"* ]]; then
  echo "can-run-32bit: the probe ended with status $status: $error" >&2
  say unknown
  exit 2
fi

# The kernel refuses 32-bit programs and no emulator is registered for
# them. Can setup.sh register one?
why=""
if [[ $(uname -m) != x86_64 ]]; then
  why="the host is $(uname -m), not x86_64"
elif ! command -v apt-get >/dev/null 2>&1; then
  why="no apt-get to install QEMU's user-mode emulator with"
elif [[ $(id -u) -ne 0 ]] && ! sudo -n true >/dev/null 2>&1; then
  why="neither root nor a user who may use sudo without a password"
elif [[ ! -e /proc/sys/fs/binfmt_misc/register ]] &&
  ! { [[ -d /proc/sys/fs/binfmt_misc ]] && grep -qw binfmt_misc /proc/filesystems 2>/dev/null; }; then
  why="binfmt_misc is neither mounted nor known to the kernel"
fi
if [[ -n $why ]]; then
  echo "can-run-32bit: this kernel refuses 32-bit programs, and emulation cannot be set up: $why" >&2
  say no
  exit 1
fi
say can-emulate
exit 3
