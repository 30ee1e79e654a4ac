#!/usr/bin/env bash
# The cost of checking a patch's signature: Tovrin's check of a 50 MB patch
# (key, open, SHA-256 through CryptoAPI, RSA verification) under Wine,
# against sha256sum hashing the same file on Linux. Fastest of RUNS each,
# with the file in the page cache for both. Target: under 2x.
#   bench/patch_check_bench.sh [RUNS] [MEGABYTES]     (default 5 runs, 50 MB)
# TOVRIN_BUILD names another build folder (see bench/in-wine.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/in-wine.sh
[[ ${1:-} == --inside ]] || run_in_wine "patch_check_bench" "${1:-5}" "${2:-50}"
runs=$2
megabytes=$3

work=$WINEPREFIX/drive_c/tovrin-patch-bench
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$work/maker.pem" 2>/dev/null
openssl pkey -in "$work/maker.pem" -pubout -out "$work/PatchKey.pem"
head -c $((megabytes * 1024 * 1024)) /dev/urandom >"$work/01Patch1.exe"
openssl dgst -sha256 -sign "$work/maker.pem" -out "$work/01Patch1.exe.sig" "$work/01Patch1.exe"

best=""
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  sha256sum "$work/01Patch1.exe" >/dev/null
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  if [[ -z $best || $ms -lt $best ]]; then best=$ms; fi
done

read -r check verdict < <("$WINE64" "$build/bin/patch_check_bench.exe" \
  'C:\tovrin-patch-bench\PatchKey.pem' 'C:\tovrin-patch-bench\01Patch1.exe' "$runs" | tr -d '\r')
echo "patch of $megabytes MB: Tovrin's check ${check} ms ($verdict), sha256sum ${best} ms"
awk -v a="$check" -v b="$best" 'BEGIN { printf "ratio %.2fx (target: under 2x)\n", a / (b > 0 ? b : 1) }'
