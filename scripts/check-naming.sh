#!/usr/bin/env bash
# Checks the naming of types, constants, members, parameters and locals (clang-tidy's
# readability-identifier-naming, configured in .clang-tidy) in every source
# file: src/, tests/, bench/, demo/, include/ and the headers they include.
# Files of the 64-bit Windows build are parsed as that build compiles them
# (clang for the MinGW target, with GCC's C++ library headers); the few that
# only the native build compiles (fuzzers, a native benchmark) as it does.
#   check-naming.sh [FILE...]   (default: every file of both builds; files
#                               named are parsed as the Windows build does)
# The check of every file leaves build/naming-checked behind when it passes;
# the next one checks again only the files whose inputs have changed since.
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

# What a file's check depends on, as one digest per file ("-" where it is
# not known): the check's settings, the file, and each file of the work tree
# it includes, as its last compile listed them (the compiler's dependency
# file). Unknown where that compile is older than one of them: a new include
# may be missing from the list.
#   file_keys SETTINGS DB FILE...
file_keys() {
  python3 - "$@" <<'PY'
import hashlib, json, os, re, sys
settings, db, files = sys.argv[1], sys.argv[2], sys.argv[3:]
root = os.getcwd() + "/"
depfiles = {}
for entry in json.load(open(db)):
    output = re.search(r" -o (\S+)", entry["command"])
    depfiles.setdefault(os.path.relpath(entry["file"]), []).append(
        os.path.join(entry["directory"], output.group(1) + ".d") if output else None)
def read(path):
    with open(path, "rb") as f:
        return f.read()
for name in files:
    inputs = {os.path.realpath(name)}
    known = name in depfiles
    for depfile in depfiles.get(name, []):
        if not depfile or not os.path.exists(depfile):
            known = False
            break
        rule = read(depfile).decode(errors="replace").replace("\\\n", " ")
        for path in rule.partition(": ")[2].split():
            path = os.path.realpath(os.path.join(os.path.dirname(depfile), path))
            if path.startswith(root):
                inputs.add(path)
        if any(os.path.getmtime(path) > os.path.getmtime(depfile) for path in inputs):
            known = False
    if not known:
        print("-", name)
        continue
    digest = hashlib.sha256(settings.encode())
    for path in sorted(inputs):
        digest.update(path.encode() + b"\0" + read(path) + b"\0")
    print(digest.hexdigest(), name)
PY
}

stamps=build/naming-checked
skipped=0
if (($# > 0)); then
  windows=("$@")
  native=()
else
  mapfile -t windows < <(project_files build/win64/compile_commands.json)
  mapfile -t native < <(project_files build/native/compile_commands.json build/win64/compile_commands.json)
  settings="$($tidy --version) $gcc_version $(cat .clang-tidy) $(sha256sum scripts/check-naming.sh)"
  keys=$( (file_keys "$settings" build/win64/compile_commands.json "${windows[@]}"
    ((${#native[@]} == 0)) || file_keys "$settings" build/native/compile_commands.json "${native[@]}") )
  if [[ -f $stamps ]]; then
    # Left out: the files whose digest is the one their last passed check had.
    unchanged=$(grep -vx -- '- .*' <<<"$keys" | grep -Fxf "$stamps" | cut -d' ' -f2- || true)
    if [[ -n $unchanged ]]; then
      skipped=$(wc -l <<<"$unchanged")
      without_unchanged() { (($# == 0)) || printf '%s\n' "$@" | grep -vFxf <(echo "$unchanged") || true; }
      mapfile -t windows < <(without_unchanged "${windows[@]}")
      mapfile -t native < <(without_unchanged "${native[@]}")
    fi
  fi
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
if ((count == 0 && skipped > 0)); then
  echo "check-naming: all $skipped files unchanged since their last check, which they passed"
  exit 0
fi
if (($# > 0)); then
  echo "check-naming: checking $count files with clang-tidy, 2 at a time"
elif ((skipped > 0)); then
  echo "check-naming: checking $count files with clang-tidy, 2 at a time;" \
    "$skipped more unchanged since their last check"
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
if (($# == 0)); then
  # Every file has passed now: each one's digest is its last passed check's.
  grep -vx -- '- .*' <<<"$keys" >"$stamps" || true
fi
echo "check-naming: $count files, every type, constant, member, parameter and local named by the convention ($((SECONDS - start)) s)"
