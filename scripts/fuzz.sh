#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined sanitizers) and runs each
# for MJ_FUZZ_SECONDS seconds (default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${MJ_BUILD:-build-fuzz}
SECS=${MJ_FUZZ_SECONDS:-30}
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMJ_SANITIZE=ON -DMJ_FUZZ=ON -DMJ_BENCH=OFF >/dev/null
targets=$(cd tests/fuzz && ls *.cpp 2>/dev/null | sed 's/\.cpp$//' || true)
[ -z "$targets" ] && { echo "no fuzz targets"; exit 0; }
for t in $targets; do cmake --build "$BUILD" -j "$(nproc)" --target "fuzz_$t"; done
for t in $targets; do
  corpus="$BUILD/corpus/$t"; mkdir -p "$corpus"
  seeds=""; [ -d "tests/fuzz/seeds/$t" ] && seeds="tests/fuzz/seeds/$t"
  echo "fuzzing $t for ${SECS}s"
  "$BUILD/tests/fuzz/fuzz_$t" -max_total_time="$SECS" -rss_limit_mb=4096 -print_final_stats=1 "$corpus" $seeds 2>&1 | tail -n 12
done
