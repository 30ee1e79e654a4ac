#!/usr/bin/env bash
# Runs Tovrin under Wine and shows what it does.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target Tovrin SampleApp DemoRun
exec bash scripts/wine-env.sh build/win64 bash scripts/demo-run.sh
