#!/usr/bin/env bash
# Builds and runs the benchmarks, each beside its peer in the same run.
# OpenCV is a benchmark-only dependency. Extra arguments go to every
# benchmark binary (for example --benchmark_filter=Blur).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh libopencv-dev libopencv-contrib-dev
cmake --preset bench
cmake --build --preset bench
for binary in build/bench/bench/*_bench; do
  [ -x "$binary" ] || continue
  echo "=== $(basename "$binary") ==="
  "$binary" "$@"
done
