#!/usr/bin/env bash
# Builds the release: one zip per architecture, Tovrin-<version>-win64.zip and
# Tovrin-<version>-win32.zip, each holding Tovrin.exe, INTEGRATION.md,
# LICENSE.txt and include/tovrin/StartTovrin.h, and SHA256SUMS beside them,
# all in build/release/. The version is project()'s in CMakeLists.txt.
#
# The same commit gives the same zips, byte for byte, wherever and whenever
# it is built, so that SHA256SUMS can be checked against a rebuild
# (scripts/check-reproducible.sh does). Times come from the commit alone
# (SOURCE_DATE_EPOCH, when set, takes its place): the stripping of Tovrin.exe
# writes it into the executable's header, where the linker would put the time
# of the link (binutils' strip reads SOURCE_DATE_EPOCH), and every entry of a
# zip carries it, with a fixed mode and no owner, in name order.
set -euo pipefail
cd "$(dirname "$0")/.."
# The test command has run the set-up just before.
[[ ${TOVRIN_SETUP_DONE:-} == 1 ]] || bash scripts/setup.sh

if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || {
    echo "release: not a git checkout; set SOURCE_DATE_EPOCH to the commit's time (seconds since 1970)" >&2
    exit 1
  }
fi
export SOURCE_DATE_EPOCH

out=build/release
rm -rf "$out"
mkdir -p "$out"
for preset in win64 win32; do
  cmake --preset "$preset" >/dev/null
  # Only what the zip holds: the tests and benchmarks are not built here.
  cmake --build --preset "$preset" --target Tovrin
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "build/$preset/CMakeCache.txt")
  stage=build/$preset/release-stage
  rm -rf "$stage"
  # The install rules say what goes where; the executable is stripped, and
  # its header then carries SOURCE_DATE_EPOCH.
  cmake --install "build/$preset" --prefix "$stage" --strip >/dev/null
  python3 - "$stage" "$out/Tovrin-$version-$preset.zip" "$SOURCE_DATE_EPOCH" <<'PY'
import os, sys, time, zipfile

stage, target, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
# A zip's times are calendar fields without a time zone, in 2-second steps
# from 1980: the commit's time in UTC, so the builder's zone does not count.
stamp = time.gmtime(max(epoch, 315532800))[:6]
names = []
for root, dirs, files in os.walk(stage):
    rel = os.path.relpath(root, stage)
    prefix = "" if rel == "." else rel + "/"
    names += [prefix + d + "/" for d in dirs] + [prefix + f for f in files]
with zipfile.ZipFile(target, "w") as archive:
    for name in sorted(names):
        info = zipfile.ZipInfo(name, stamp)
        info.create_system = 3  # Unix, so that the modes below are read
        if name.endswith("/"):
            info.external_attr = (0o40755 << 16) | 0x10
            archive.writestr(info, b"")
            continue
        path = os.path.join(stage, name)
        mode = 0o755 if os.stat(path).st_mode & 0o111 else 0o644
        info.external_attr = (0o100000 | mode) << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        with open(path, "rb") as content:
            archive.writestr(info, content.read())
PY
  rm -rf "$stage"
done
(cd "$out" && sha256sum Tovrin-*.zip >SHA256SUMS)
echo "release: $out (entries dated $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC'))"
(cd "$out" && ls -l Tovrin-*.zip | awk '{ printf "  %-28s %8d bytes\n", $9, $5 }' && cat SHA256SUMS)
