#!/usr/bin/env bash
# Builds the tests with ThreadSanitizer and runs the ones that exercise threads: the HTTP
# client and downloaders, the unzip workers, the timer id counter, the server clock, the
# event queue, the log capture and upload thread, and the engine clock's waiting workers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${MJ_BUILD:-build-tsan}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMJ_TSAN=ON -DMJ_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
PATTERN=${MJ_TSAN_TESTS:-'^(launcher\.|platform_engine\.(WebRequest|Clock)|core\.(Timer|AppClock|Event|KivEvent)|foundation\.(Zip|Uncompress|Log|MurLog|Upload))'}
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp} \
  ctest --test-dir "$BUILD" -j "$(nproc)" -R "$PATTERN" --output-on-failure
