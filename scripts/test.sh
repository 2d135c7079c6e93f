#!/usr/bin/env bash
# Builds everything and runs every test.
#   MJ_BUILD=<dir>     build folder (default: build)
#   MJ_SANITIZE=ON     AddressSanitizer + UndefinedBehaviorSanitizer build
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${MJ_BUILD:-build}
SAN=${MJ_SANITIZE:-OFF}
BENCH=ON; [ "$SAN" = ON ] && BENCH=OFF
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMJ_SANITIZE="$SAN" -DMJ_BENCH="$BENCH" >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$BUILD" -j "$(nproc)" --output-on-failure
