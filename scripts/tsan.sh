#!/usr/bin/env bash
# Builds the tests with ThreadSanitizer and runs the ones that exercise threads: every test
# labelled "threads" (tests/CMakeLists.txt says which). MJ_TSAN_LABEL picks another label.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/ccache.sh
BUILD=${MJ_BUILD:-build-tsan}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${MJ_LAUNCHER[@]}" -DMJ_TSAN=ON -DMJ_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
LABEL=${MJ_TSAN_LABEL:-threads}
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp} \
  ctest --test-dir "$BUILD" -j "$(nproc)" -L "^${LABEL}\$" --no-tests=error --output-on-failure --repeat until-pass:2
