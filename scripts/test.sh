#!/usr/bin/env bash
# Installs what is missing, builds orv with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test; then builds the fuzz targets with clang and runs each one for a short time.
# Exits non-zero when anything fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

jobs=$(nproc)
build=build/asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=address,undefined \
  -DORV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs"

export ORV_NO_MESSAGEBOX=1 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300 | tee "$build/ctest-summary.log"

# Threaded code runs once more under ThreadSanitizer: the suites with thread tests (files named
# *Thread*Test.cpp), and of those only the tests whose names contain "Thread".
thread_suites=$(ls tests/*/*Thread*Test.cpp tests/*/*/*Thread*Test.cpp 2>/dev/null \
  | sed -E 's#^tests/([^/]+)/.*#orv_\1_tests#' | sort -u || true)
if [ -n "$thread_suites" ]; then
  tsan=build/tsan
  cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=thread \
    -DORV_BUILD_BENCH=OFF >/dev/null
  # shellcheck disable=SC2086
  cmake --build "$tsan" -j "$jobs" --target $thread_suites
  TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$tsan" -j "$jobs" --output-on-failure \
    --timeout 300 -R 'Thread'
fi

# Fuzz targets: a short bounded run each, seeded from tests/data where seeds exist. A fixed seed
# and run count keep CI reproducible; longer runs are for developers (ORV_FUZZ_RUNS=-1).
if ls fuzz/*.cpp >/dev/null 2>&1; then
  fuzzbuild=build/fuzz
  CC=clang CXX=clang++ cmake -S . -B "$fuzzbuild" -G Ninja -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_CXX_FLAGS=-O1 -DCMAKE_C_FLAGS=-O1 \
    -DORV_BUILD_FUZZ=ON -DORV_BUILD_TESTS=OFF -DORV_BUILD_BENCH=OFF >/dev/null
  targets=$(for src in fuzz/*.cpp; do basename "$src" .cpp; done)
  # shellcheck disable=SC2086
  cmake --build "$fuzzbuild" -j "$jobs" --target $targets
  for src in fuzz/*.cpp; do
    name=$(basename "$src" .cpp)
    corpus=$(mktemp -d)
    seeds="tests/data/fuzz/$name"
    [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
    echo "fuzz: $name"
    "$fuzzbuild/$name" -seed=1 -runs="${ORV_FUZZ_RUNS:-20000}" \
      -max_total_time="${ORV_FUZZ_SECONDS:-30}" -rss_limit_mb=2048 -timeout=20 \
      -print_final_stats=0 "$corpus" 2>&1 | tail -n 3
    rm -rf "$corpus"
  done
fi

# The main suite's result once more as the last line, after the thread and fuzz runs.
grep -h "tests passed" "$build/ctest-summary.log" | tail -n 1
