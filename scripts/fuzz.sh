#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined sanitizers, every library
# instrumented for coverage) and runs each with its seed corpus.
#
#   scripts/fuzz.sh [seconds] [target ...]
#
# seconds: time per target, default MJ_FUZZ_SECONDS or 30 (what CI runs); a local run takes
# longer, e.g. `scripts/fuzz.sh 600 asset_decode`. Targets are the file names under
# tests/fuzz/ without ".cpp"; default: all of them. Each run ends with its coverage line
# ("cov: N" edges) and libFuzzer's final stats; findings stop the script with their status.
set -euo pipefail
cd "$(dirname "$0")/.."
SECS=${MJ_FUZZ_SECONDS:-30}
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then SECS=$1; shift; fi
bash scripts/install-deps.sh
source scripts/cmake-args.sh
BUILD=${MJ_BUILD:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${MJ_CMAKE_ARGS[@]}" \
  -DMJ_SANITIZE=ON -DMJ_FUZZ=ON -DMJ_BENCH=OFF >/dev/null
if [ $# -gt 0 ]; then
  targets="$*"
else
  targets=$(cd tests/fuzz && ls *.cpp 2>/dev/null | sed 's/\.cpp$//' || true)
fi
[ -z "$targets" ] && { echo "no fuzz targets"; exit 0; }
build_targets=""
for t in $targets; do build_targets="$build_targets fuzz_$t"; done
cmake --build "$BUILD" -j "${MJ_JOBS:-$(nproc)}" --target $build_targets
for t in $targets; do
  corpus="$BUILD/corpus/$t"; mkdir -p "$corpus"
  seeds=""; [ -d "tests/fuzz/seeds/$t" ] && seeds="tests/fuzz/seeds/$t"
  echo "fuzzing $t for ${SECS}s"
  log="$BUILD/corpus/$t.log"
  set +e
  "$BUILD/tests/fuzz/fuzz_$t" -max_total_time="$SECS" -rss_limit_mb=4096 -print_final_stats=1 \
    "$corpus" $seeds >"$log" 2>&1
  rc=$?
  set -e
  echo "$t: $(grep -o 'cov: [0-9]*' "$log" | tail -n 1) edges after ${SECS}s"
  tail -n 12 "$log"
  [ $rc -eq 0 ] || { echo "fuzz_$t failed ($rc)"; exit $rc; }
done
