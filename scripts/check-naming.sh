#!/usr/bin/env bash
# Checks the naming of members and locals (clang-tidy's
# readability-identifier-naming, configured in .clang-tidy) in every source
# file of the 64-bit Windows build: src/, tests/, bench/, demo/ and the
# headers they include. clang parses the MinGW sources for the MinGW target,
# with GCC's C++ library headers (clang finds the rest of MinGW itself).
#   check-naming.sh [FILE...]   (default: every file of build/win64)
set -euo pipefail
cd "$(dirname "$0")/.."
db=build/win64
[[ -f $db/compile_commands.json ]] || { echo "check-naming: configure the win64 preset first"; exit 1; }
gcc_version=$(x86_64-w64-mingw32-g++-posix -dumpversion)
cxx=/usr/lib/gcc/x86_64-w64-mingw32/$gcc_version-posix/include/c++
if (($# == 0)); then
  mapfile -t files < <(python3 -c '
import json, os, sys
root = os.getcwd() + "/"
for entry in json.load(open(sys.argv[1])):
    path = entry["file"]
    if path.startswith(root) and path[len(root):].split("/")[0] in ("src", "tests", "bench", "demo"):
        print(path[len(root):])' "$db/compile_commands.json" | sort -u)
else
  files=("$@")
fi
start=$SECONDS
out=$(printf '%s\n' "${files[@]}" | xargs -P 2 -n 8 clang-tidy -p "$db" --quiet \
  --checks='-*,readability-identifier-naming' --warnings-as-errors='readability-identifier-naming' \
  --header-filter="^$PWD/(src|tests|bench|demo|include)/" \
  --extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-Wno-everything \
  --extra-arg=-isystem"$cxx" --extra-arg=-isystem"$cxx/x86_64-w64-mingw32" \
  --extra-arg=-isystem"$cxx/backward" 2>&1) && status=0 || status=$?
# Each header is reported once for every file that includes it.
warnings=$(grep -E 'warning:|error:' <<<"$out" | sort -u || true)
if [[ -n $warnings ]]; then
  echo "$warnings"
  echo "check-naming: $(wc -l <<<"$warnings") names to fix in ${#files[@]} files ($((SECONDS - start)) s)"
  exit 1
fi
if ((status != 0)); then
  echo "$out"
  echo "check-naming: clang-tidy failed ($((SECONDS - start)) s)"
  exit 1
fi
echo "check-naming: ${#files[@]} files, every member and local named by the convention ($((SECONDS - start)) s)"
