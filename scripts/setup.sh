#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and
# the machine lacks. Safe to run again: it installs only what is missing.
# Where the kernel runs 32-bit programs, it also installs the 32-bit Wine that
# runs the 32-bit release build.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake make g++ clang-19 clang-tidy-19 libclang-rt-19-dev googletest
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  wine wine64 fonts-wine xvfb xauth xdotool x11-utils imagemagick ghostscript openssl locales
)

probe=0
bash scripts/can-run-32bit.sh || probe=$?
if ((probe == 0)); then
  packages+=(wine32:i386)
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "setup: adding the i386 architecture for the 32-bit Wine"
    SUDO=""
    if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; fi
    $SUDO dpkg --add-architecture i386
  fi
elif ((probe == 1)); then
  echo "setup: this kernel cannot run 32-bit programs; the 32-bit Wine is not installed"
else
  echo "setup: cannot tell whether this kernel runs 32-bit programs (see above); the 32-bit Wine is not installed"
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; fi

# The locales the tests run Wine under: en_US.UTF-8 (ANSI code page 1252)
# and zh_CN.UTF-8 (936). Wine names files on disk in the locale's character
# set: without the locale present that is ASCII, and a file named in any
# other script cannot be made at all.
generate_locales() {
  local name
  for name in en_US zh_CN; do
    if ! locale -a 2>/dev/null | grep -qix "$name.utf8"; then
      echo "setup: generating the $name.UTF-8 locale"
      $SUDO localedef -i "$name" -f UTF-8 "$name.UTF-8"
    fi
  done
}

if ((${#missing[@]} == 0)); then
  echo "setup: all packages present"
  generate_locales
  exit 0
fi

echo "setup: ${#missing[@]} packages missing: ${missing[*]}"
echo "setup: reading Debian's package lists (about 10 s)"
$SUDO apt-get update -q
echo "setup: downloading and installing (a few minutes on a new machine; Wine and the MinGW compilers take most of it)"
start=$SECONDS
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q -o Dpkg::Progress-Fancy=0 \
  -o APT::Status-Fd=1 "${missing[@]}" | grep --line-buffered -E '^(dlstatus|pmstatus):' |
  awk -F: '{ p = int($3); if (p != last) { printf "setup: %s %3d%%  %s\n", ($1 == "dlstatus" ? "download" : "install "), p, $4; last = p } }'
echo "setup: done in $((SECONDS - start)) s"
generate_locales
