#!/usr/bin/env bash
# Builds everything and runs every test.
#   MJ_BUILD=<dir>     build folder (default: build)
#   MJ_SANITIZE=ON     AddressSanitizer + UndefinedBehaviorSanitizer build
#   MJ_CC, MJ_CXX      C and C++ compilers (default: CMake's choice, gcc on Debian)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/cmake-args.sh
BUILD=${MJ_BUILD:-build}
SAN=${MJ_SANITIZE:-OFF}
BENCH=ON; [ "$SAN" = ON ] && BENCH=OFF
COMPILERS=()
[ -n "${MJ_CC:-}" ] && COMPILERS+=(-DCMAKE_C_COMPILER="$MJ_CC")
[ -n "${MJ_CXX:-}" ] && COMPILERS+=(-DCMAKE_CXX_COMPILER="$MJ_CXX")
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${MJ_CMAKE_ARGS[@]}" -DMJ_SANITIZE="$SAN" -DMJ_BENCH="$BENCH" \
  "${COMPILERS[@]}" >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$BUILD" -j "$(nproc)" --output-on-failure
