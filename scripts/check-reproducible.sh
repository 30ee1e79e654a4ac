#!/usr/bin/env bash
# Builds the release a second time and compares it with build/release/ (made
# by scripts/release.sh), byte for byte: the same commit must give the same
# zips, or SHA256SUMS cannot be checked against a rebuild. The second build
# starts from nothing, as a rebuilder's does: a copy of the work tree in
# another folder (build/reproduce/tree), build folders of its own, another
# time zone and umask, minutes later. The copy is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
first=build/release
[[ -f $first/SHA256SUMS ]] || { echo "check-reproducible: no release in $first; run scripts/release.sh first" >&2; exit 1; }

work=build/reproduce
rm -rf "$work"
mkdir -p "$work/tree"
trap 'rm -rf "$work"' EXIT
# The files of the work tree as they are now, less what git ignores (the
# build folders): the same sources as the first build, changed or not.
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' name; do [[ -e $name ]] && printf '%s\0' "$name"; done |
  tar --null -T - -cf - | tar -xf - -C "$work/tree"
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
start=$SECONDS
echo "check-reproducible: building the release again in $work/tree"
(
  cd "$work/tree"
  umask 077
  # A zone 5 h 45 min east of UTC, given as a rule, so no zone data is needed.
  TZ=XYZ-5:45 TOVRIN_SETUP_DONE=1 bash scripts/release.sh >../build.log 2>&1
) || {
  cat "$work/build.log"
  echo "check-reproducible: the second build failed"
  exit 1
}
second=$work/tree/build/release

status=0
for file in $(cd "$first" && ls Tovrin-*.zip SHA256SUMS); do
  if cmp -s "$first/$file" "$second/$file"; then
    echo "check-reproducible: $file the same"
    continue
  fi
  status=1
  echo "check-reproducible: $file DIFFERS between the two builds"
  if [[ $file == *.zip ]]; then
    # Which entries differ, and where.
    for build in first second; do
      dir=$work/$build-unpacked/$file
      mkdir -p "$dir"
      src=$first
      [[ $build == second ]] && src=$second
      (cd "$dir" && unzip -q "$OLDPWD/$src/$file")
      zipinfo -l "$src/$file" >"$work/$build-$file.list"
    done
    diff "$work/first-$file.list" "$work/second-$file.list" || true
    diff -r "$work/first-unpacked/$file" "$work/second-unpacked/$file" || true
    for exe in "$work/first-unpacked/$file"/*.exe; do
      other=$work/second-unpacked/$file/${exe##*/}
      [[ -f $other ]] && { cmp -l "$exe" "$other" | head -n 10 || true; }
    done
  fi
done
if ((status == 0)); then
  echo "check-reproducible: a second build gives the same zips, byte for byte ($((SECONDS - start)) s)"
fi
exit $status
