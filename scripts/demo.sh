#!/usr/bin/env bash
# Installs what is missing, builds the player and runs the main job: rendering the demo show's
# frames into out/ (no display needed). Extra arguments go to orvplay.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_TESTS=OFF \
  -DORV_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target orvplay
mkdir -p out
build/release/orvplay -filename examples/demo/Project.orv -render out \
  -at 0,1500,3000,4500,6000,7500,9000,10500 -size 1280x720 -seed 1 "$@"
echo "demo frames written to $root/out/"
