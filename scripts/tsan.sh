#!/usr/bin/env bash
# Builds the tests that exercise threads with ThreadSanitizer and runs them: every test
# labelled "threads" (tests/CMakeLists.txt says which). MJ_TSAN_LABEL picks another label
# (then the whole tree is built).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/cmake-args.sh
BUILD=${MJ_BUILD:-build-tsan}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${MJ_CMAKE_ARGS[@]}" -DMJ_TSAN=ON -DMJ_BENCH=OFF >/dev/null
LABEL=${MJ_TSAN_LABEL:-threads}
if [ "$LABEL" = threads ]; then
  cmake --build "$BUILD" -j "$(nproc)" --target mj_threaded_tests
else
  cmake --build "$BUILD" -j "$(nproc)"
fi
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp} \
  ctest --test-dir "$BUILD" -j "$(nproc)" -L "^${LABEL}\$" --no-tests=error --output-on-failure
