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
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300

# Threaded code runs once more under ThreadSanitizer (the suites that have threads).
if ls tests/*/*Thread*Test.cpp >/dev/null 2>&1; then
  tsan=build/tsan
  cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=thread \
    -DORV_BUILD_BENCH=OFF >/dev/null
  cmake --build "$tsan" -j "$jobs"
  TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$tsan" -j "$jobs" --output-on-failure \
    --timeout 300 -R 'Thread'
fi

# Fuzz targets: a short bounded run each, seeded from tests/data where seeds exist.
if ls fuzz/*.cpp >/dev/null 2>&1; then
  fuzzbuild=build/fuzz
  CC=clang CXX=clang++ cmake -S . -B "$fuzzbuild" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORV_BUILD_FUZZ=ON -DORV_BUILD_TESTS=OFF -DORV_BUILD_BENCH=OFF >/dev/null
  cmake --build "$fuzzbuild" -j "$jobs"
  for src in fuzz/*.cpp; do
    name=$(basename "$src" .cpp)
    corpus=$(mktemp -d)
    seeds="tests/data/fuzz/$name"
    [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
    echo "fuzz: $name"
    "$fuzzbuild/$name" -max_total_time="${ORV_FUZZ_SECONDS:-20}" -rss_limit_mb=2048 \
      -print_final_stats=0 "$corpus" 2>&1 | tail -n 3
    rm -rf "$corpus"
  done
fi
