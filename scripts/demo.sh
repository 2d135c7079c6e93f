#!/usr/bin/env bash
# Builds mjclient and mjpack, packs the demo game's resource zip (what a first start installs)
# and runs the demo headless for a fixed number of frames through the app's real start-up.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target mjclient mjpack
rm -rf build/demo/streaming
./build/apps/mjpack/mjpack game samples/demo build/demo/streaming >/dev/null
./build/apps/mjclient/mjclient samples/demo --streaming build/demo/streaming --frames "${MJ_FRAMES:-300}" "$@"
