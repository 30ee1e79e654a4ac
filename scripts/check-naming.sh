#!/usr/bin/env bash
# Checks the naming of types, constants, members, parameters and locals (clang-tidy's
# readability-identifier-naming, configured in .clang-tidy) in every source
# file: src/, tests/, bench/, demo/, include/ and the headers they include.
# Files of the 64-bit Windows build are parsed as that build compiles them
# (clang for the MinGW target, with GCC's C++ library headers); the few that
# only the native build compiles (fuzzers, a native benchmark) as it does.
#   check-naming.sh [FILE...]   (default: every file of both builds; files
#                               named are parsed as the Windows build does)
set -euo pipefail
cd "$(dirname "$0")/.."
tidy=clang-tidy-19
for preset in win64 native; do
  [[ -f build/$preset/compile_commands.json ]] ||
    { echo "check-naming: configure the $preset preset first"; exit 1; }
done
gcc_version=$(x86_64-w64-mingw32-g++-posix -dumpversion)
cxx=/usr/lib/gcc/x86_64-w64-mingw32/$gcc_version-posix/include/c++

# The project's files of a build, less those of the builds given after it.
#   project_files DB [SKIP_DB...]
project_files() {
  python3 - "$@" <<'PY'
import json, os, sys
def files(db):
    return {os.path.relpath(e["file"]) for e in json.load(open(db))}
skip = set().union(*(files(db) for db in sys.argv[2:]))
for path in sorted(files(sys.argv[1]) - skip):
    if path.split("/")[0] in ("src", "tests", "bench", "demo"):
        print(path)
PY
}

if (($# > 0)); then
  windows=("$@")
  native=()
else
  mapfile -t windows < <(project_files build/win64/compile_commands.json)
  mapfile -t native < <(project_files build/native/compile_commands.json build/win64/compile_commands.json)
fi

# Headers are reached through each layer's include root, a link into src/.
filter="^$PWD/(src|tests|bench|demo|include|build/[a-z0-9]+/layers)/"
common=(--quiet --checks='-*,readability-identifier-naming'
  --warnings-as-errors='readability-identifier-naming' --header-filter="$filter"
  --extra-arg=-Wno-everything)
start=$SECONDS
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
count=$((${#windows[@]} + ${#native[@]}))
if (($# > 0)); then
  echo "check-naming: checking $count files with clang-tidy, 2 at a time"
else
  # Measured on the whole tree, from the test command.
  echo "check-naming: checking $count files with clang-tidy, 2 at a time" \
    "(measured: 1 min 30 s on 2 idle cores, 6 min 20 s on 2 cores that other builds shared)"
fi
# Runs clang-tidy on one batch of files and says which batch is done, so a
# long check shows it is moving.
#   batch LOG TIDY ARGS... -- FILE...
batch() {
  local log=$1 args=() status=0
  shift
  while [[ $1 != -- ]]; do
    args+=("$1")
    shift
  done
  shift
  "${args[@]}" "$@" >>"$log" 2>&1 || status=$?
  echo "check-naming: checked $1 and $(($# - 1)) more"
  return $status
}
export -f batch
printf '%s\n' "${windows[@]}" | xargs -r -P 2 -n 8 bash -c 'batch "$@"' batch "$log" "$tidy" \
  -p build/win64 "${common[@]}" --extra-arg=--target=x86_64-w64-mingw32 \
  --extra-arg=-isystem"$cxx" --extra-arg=-isystem"$cxx/x86_64-w64-mingw32" \
  --extra-arg=-isystem"$cxx/backward" -- || status=$?
if ((${#native[@]} > 0)); then
  printf '%s\n' "${native[@]}" | xargs -r -P 2 -n 8 bash -c 'batch "$@"' batch "$log" "$tidy" \
    -p build/native "${common[@]}" -- || status=$?
fi
# Each header is reported once for every file that includes it, and under
# its layer's link; name it once, by its place in src/.
warnings=$(grep -E 'warning:|error:' "$log" |
  sed -E "s#^$PWD/build/[a-z0-9]+/layers/[a-z]+/#src/#; s#^$PWD/##" | sort -u || true)
if [[ -n $warnings ]]; then
  echo "$warnings"
  echo "check-naming: $(wc -l <<<"$warnings") names to fix in $count files ($((SECONDS - start)) s)"
  exit 1
fi
if ((status != 0)); then
  cat "$log"
  echo "check-naming: clang-tidy failed ($((SECONDS - start)) s)"
  exit 1
fi
echo "check-naming: $count files, every type, constant, member, parameter and local named by the convention ($((SECONDS - start)) s)"
