#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and
# the machine lacks. Safe to run again: it installs only what is missing.
# Where 32-bit programs can run, it also installs the 32-bit Wine that runs
# the 32-bit release build: where the kernel runs them itself, as it is;
# where the kernel refuses them, under QEMU's user-mode emulator, which it
# installs and registers with binfmt_misc first (see docs/wine-32bit.md).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake make g++ clang-19 clang-tidy-19 libclang-rt-19-dev googletest
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  wine wine64 fonts-wine xvfb xauth xdotool x11-utils imagemagick ghostscript openssl locales python3
)

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; fi

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

add_i386() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "setup: adding the i386 architecture for the 32-bit Wine"
    $SUDO dpkg --add-architecture i386
    # The i386 package lists are read by the apt-get update below.
    need_update=yes
  fi
}

# The emulator. Bookworm's own QEMU 7.2 runs Wine far too slowly (a prefix
# took about 19 minutes: it searches the guest's address space page by page,
# and Wine reserves almost all of it); the 10.0 from bookworm-backports makes
# one in about 20 s. So nothing older than 10.0 will do.
qemu_package=qemu-user-static
qemu_binary=/usr/bin/qemu-i386-static
qemu_suite=""
qemu_wanted() {
  local version
  version=$(dpkg-query -W -f='${Version}' "$qemu_package" 2>/dev/null) || return 0
  installed "$qemu_package" || return 0
  ! dpkg --compare-versions "$version" ge 1:10.0
}

# bookworm-backports in apt's sources, from the same mirror as bookworm.
add_backports() {
  local codename mirror
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  # Newer Debian releases carry a QEMU of 10.0 or later in their own suite.
  [[ $codename == bookworm ]] || return 0
  qemu_suite=bookworm-backports
  if apt-get indextargets --format '$(RELEASE)' 2>/dev/null | grep -qx bookworm-backports ||
    grep -qsw bookworm-backports /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; then
    return 0
  fi
  mirror=$(apt-get indextargets --format '$(RELEASE) $(REPO_URI)' 2>/dev/null | awk '$1 == "bookworm" { print $2; exit }')
  mirror=${mirror:-http://deb.debian.org/debian/}
  echo "setup: adding bookworm-backports ($mirror) to apt's sources, for QEMU 10"
  printf '%s\n' "Types: deb" "URIs: $mirror" "Suites: bookworm-backports" "Components: main" \
    "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
    $SUDO tee /etc/apt/sources.list.d/bookworm-backports.sources >/dev/null
  need_update=yes
}

# binfmt_misc's entry for 32-bit x86 ELF programs (executables and shared
# objects, e_machine 3), as QEMU's own qemu-binfmt-conf.sh writes it.
i386_magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
i386_mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
binfmt=/proc/sys/fs/binfmt_misc

# Mounts binfmt_misc and registers QEMU for 32-bit x86 programs unless the
# installed QEMU runs them already. Flags: F opens the emulator now, so that
# it also serves chroots, containers and other mount namespaces; P keeps each
# program's argv[0] (QEMU reads that from the auxiliary vector). Debian's
# packages register QEMU through systemd-binfmt only for the architectures
# foreign to the host: on amd64 they hold no entry for i386, which the kernel
# normally runs (and systemd-binfmt runs neither here nor in a container).
register_emulator() {
  local answer installed_version name
  if [[ ! -e $binfmt/register ]]; then
    echo "setup: mounting binfmt_misc"
    $SUDO mount -t binfmt_misc binfmt_misc "$binfmt"
  fi
  installed_version=$("$qemu_binary" --version | head -n 1)
  answer=$(bash scripts/can-run-32bit.sh -v) || true
  if [[ $answer == "emulated: $installed_version" ]]; then
    echo "setup: 32-bit programs run under $installed_version (registered with binfmt_misc)"
    return 0
  fi
  # An entry for the same programs that starts another emulator, or the
  # QEMU that an upgrade has since replaced (F holds the old file open),
  # or one that is switched off: ours takes its place.
  for name in "$binfmt"/*; do
    [[ -f $name && $name != "$binfmt/register" && $name != "$binfmt/status" ]] || continue
    if grep -qx 'magic 7f454c4601010100000000000000000002000300' "$name"; then
      echo "setup: removing binfmt_misc's entry $(basename "$name") ($(grep -m1 '^interpreter' "$name"))"
      echo -1 | $SUDO tee "$name" >/dev/null
    fi
  done
  echo "setup: registering $qemu_binary for 32-bit x86 programs with binfmt_misc (flags F and P)"
  printf '%s' ":qemu-i386:M::$i386_magic:$i386_mask:$qemu_binary:FP" | $SUDO tee "$binfmt/register" >/dev/null
  answer=$(bash scripts/can-run-32bit.sh -v) || true
  if [[ $answer != "emulated: $installed_version" ]]; then
    echo "setup: 32-bit programs still do not run under $installed_version (the probe says: $answer)" >&2
    return 1
  fi
  echo "setup: 32-bit programs now run under $installed_version"
}

need_update=no
emulate=no
probe=0
bash scripts/can-run-32bit.sh || probe=$?
if ((probe == 0)); then
  echo "setup: this kernel runs 32-bit programs itself: the 32-bit Wine runs natively"
  packages+=(wine32:i386)
  add_i386
elif ((probe == 3)); then
  echo "setup: this kernel refuses 32-bit programs: the 32-bit Wine runs under QEMU's user-mode emulator"
  emulate=yes
  packages+=(wine32:i386)
  add_backports
  add_i386
elif ((probe == 1)); then
  echo "setup: this kernel cannot run 32-bit programs, nor can they be emulated here (see above); the 32-bit Wine is not installed"
else
  echo "setup: cannot tell whether this machine runs 32-bit programs (see above); the 32-bit Wine is not installed"
fi

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
qemu_missing=no
if [[ $emulate == yes ]] && qemu_wanted; then qemu_missing=yes; fi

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

# apt-get install with one line of progress for each percent.
apt_install() {
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q -o Dpkg::Progress-Fancy=0 \
    -o APT::Status-Fd=1 "$@" | grep --line-buffered -E '^(dlstatus|pmstatus):' |
    awk -F: '{ p = int($3); if (p != last) { printf "setup: %s %3d%%  %s\n", ($1 == "dlstatus" ? "download" : "install "), p, $4; last = p } }'
}

if ((${#missing[@]} == 0)) && [[ $qemu_missing == no ]]; then
  echo "setup: all packages present"
  # The registration does not outlive a reboot; checking it takes a moment.
  [[ $emulate == yes ]] && register_emulator
  generate_locales
  exit 0
fi

start=$SECONDS
if ((${#missing[@]} > 0)); then echo "setup: ${#missing[@]} packages missing: ${missing[*]}"; fi
if [[ $qemu_missing == yes ]]; then echo "setup: QEMU 10 or later missing ($qemu_package${qemu_suite:+ from $qemu_suite})"; fi
if [[ $need_update == yes ]]; then
  echo "setup: reading Debian's package lists (several minutes with the i386 lists the first time)"
else
  echo "setup: reading Debian's package lists (about 10 s)"
fi
$SUDO apt-get update -q
# The emulator goes in and is registered before any i386 package: some of
# their install scripts run the 32-bit programs they bring.
if [[ $qemu_missing == yes ]]; then
  echo "setup: installing $qemu_package${qemu_suite:+ from $qemu_suite}"
  apt_install ${qemu_suite:+-t "$qemu_suite"} "$qemu_package"
fi
if [[ $emulate == yes ]]; then register_emulator; fi
if ((${#missing[@]} > 0)); then
  echo "setup: downloading and installing (a few minutes on a new machine; Wine and the MinGW compilers take most of it)"
  apt_install "${missing[@]}"
fi
echo "setup: done in $((SECONDS - start)) s"
generate_locales
