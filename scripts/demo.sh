#!/usr/bin/env bash
# Builds mjclient and runs the demo game headless for a fixed number of frames.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target mjclient
./build/apps/mjclient/mjclient samples/demo --frames "${MJ_FRAMES:-300}" "$@"
