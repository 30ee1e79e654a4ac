#!/usr/bin/env bash
# Runs a command inside a private Wine environment:
#   scripts/wine-env.sh BUILD_DIR COMMAND [ARGS...]
# The prefix lives in BUILD_DIR/wineprefix and is created on first use. An
# Xvfb of our own runs on a free display number, one warm wineserver serves
# the whole command, and both are stopped at the end, also on failure.
# Temporary files, Wine's server folder among them, go to BUILD_DIR/tmp,
# which is removed at the end: nothing is left in the system's /tmp.
set -uo pipefail

build_dir=$(mkdir -p "$1" && cd "$1" && pwd)
shift

# The build's own width tells which Wine runs it: a build whose pointers
# are 4 bytes (the i686 build) runs in a 32-bit prefix under the 32-bit
# loader, everything else in a 64-bit one. CMake writes the compiler's
# pointer size into CMakeFiles/<version>/CMakeCXXCompiler.cmake however the
# compiler was chosen; the cache names the compiler only when it was given
# there, not through a toolchain file, so the toolchain file's name is only
# the fallback for a build folder configured without a C++ compiler.
arch=win64
pointer_size=$(sed -n 's/^set(CMAKE_CXX_SIZEOF_DATA_PTR "\([0-9]*\)")$/\1/p' \
  "$build_dir"/CMakeFiles/*/CMakeCXXCompiler.cmake 2>/dev/null | tail -n 1)
if [[ -n $pointer_size ]]; then
  [[ $pointer_size == 4 ]] && arch=win32
elif grep -Eq '^CMAKE_TOOLCHAIN_FILE:[A-Z]*=.*i686[^/]*$' "$build_dir/CMakeCache.txt" 2>/dev/null; then
  arch=win32
fi

wine_loader() {
  local name=wine64
  [[ $arch == win32 ]] && name=wine
  for dir in /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine /usr/lib/i386-linux-gnu/wine; do
    [[ -x $dir/$name ]] && { echo "$dir/$name"; return; }
  done
  [[ $arch == win64 ]] && command -v wine64
}

# WINE is the loader of this prefix; scripts start Windows programs with
# "$WINE". WINE64 is the older name of the same loader.
export WINE=$(wine_loader)
export WINE64=$WINE
if [[ -z $WINE ]]; then
  echo "wine-env: no Wine loader for a $arch prefix (32-bit programs need wine32:i386)" >&2
  exit 1
fi
# TOVRIN_LOCALE runs Wine under another locale, and so another ANSI code
# page (zh_CN.UTF-8 gives 936), in a prefix of its own.
locale_name=${TOVRIN_LOCALE:-en_US.UTF-8}
if [[ $locale_name == en_US.UTF-8 ]]; then
  export WINEPREFIX=$build_dir/wineprefix
else
  export WINEPREFIX=$build_dir/wineprefix-$locale_name
fi
export WINEARCH=$arch
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine takes the ANSI code page from the locale: en_US gives Windows-1252.
export LANG=$locale_name LC_ALL=
# Debian's Wine makes its server folder (socket and lock) as
# $TMPDIR/wine-XXXXXX and leaves it behind; so does anything else that
# makes temporary files under this command.
export TMPDIR=$build_dir/tmp
mkdir -p "$TMPDIR"

xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" >/dev/null 2>&1 || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$TMPDIR"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A display of its own: Xvfb picks the first free display number and tells
# it through -displayfd. Picking a number here, from lock files, raced with
# another copy of this script started at the same moment: both took the same
# number, and when the first ended, its Xvfb took the second's windows (and
# Wine programs) down with it.
display_file=$(mktemp "$TMPDIR/display.XXXXXX")
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 1 200); do
  display=$(head -n 1 "$display_file")
  [[ -n $display ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
[[ -n $display ]] || { echo "wine-env: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"

# A prefix keeps the width it was made with ("#arch=" in system.reg), and
# Wine refuses a WINEARCH that differs: one made with another width (by an
# older copy of this script, which gave the i686 build a 64-bit prefix) is
# made again.
if [[ -f $WINEPREFIX/system.reg ]] && ! grep -qx "#arch=$arch" "$WINEPREFIX/system.reg"; then
  echo "wine-env: $WINEPREFIX is not a $arch prefix; making it again"
  rm -rf "$WINEPREFIX"
fi

if [[ ! -f $WINEPREFIX/system.reg ]]; then
  echo "wine-env: creating $arch prefix $WINEPREFIX"
  "$WINE" wineboot -i >/dev/null 2>&1
  wineserver -w
  # Tests must never write into the Linux home: real folders, not symlinks.
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    if [[ -L $link ]]; then rm -f "$link" && mkdir -p "$link"; fi
  done
  cat >"$build_dir/wine-settings.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1024x768"
REG
  "$WINE" regedit /S "Z:${build_dir//\//\\}\\wine-settings.reg" >/dev/null 2>&1
  wineserver -w
fi

# Wine's own fonts (Marlett draws the caption buttons, Tahoma and MS Sans
# Serif the dialogs) are not loaded from where Debian's fonts-wine puts them
# (measured with Wine 8.0); from the prefix's Fonts folder they are. Also
# done for prefixes made before this.
fonts=$WINEPREFIX/drive_c/windows/Fonts
if [[ ! -f $fonts/marlett.ttf ]]; then
  for dir in /usr/share/wine/fonts /usr/lib/wine/fonts /opt/wine/share/wine/fonts; do
    if [[ -f $dir/marlett.ttf ]]; then
      mkdir -p "$fonts" && cp -n "$dir"/* "$fonts"/
      break
    fi
  done
  [[ -f $fonts/marlett.ttf ]] || echo "wine-env: Wine's fonts not found (package fonts-wine); caption buttons show as letters" >&2
fi

# A warm, persistent server: Wine's service processes then do not inherit
# the pipes of whoever runs the tests.
wineserver -p
"$WINE" wineboot >/dev/null 2>&1 </dev/null

# Wine's desktop process (explorer.exe /desktop) ends about a second after
# the last program on the desktop has gone, and the next program that needs
# the desktop starts it again, handing it its own stdio. Started from a test,
# it keeps ctest's pipe open until the test's time-out. So the desktop is
# started here with no stdio of ours, and a program that never ends stays on
# it for the whole command: cmd waiting for a line from a pipe that only it
# holds open.
mkfifo "$TMPDIR/desktop-keeper"
exec 9<>"$TMPDIR/desktop-keeper"
"$WINE" cmd /c "set /p keep=" <&9 >/dev/null 2>&1 &
exec 9>&-
# rundll32 makes a window, which brings the desktop up before it returns.
"$WINE" rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1

"$@"
