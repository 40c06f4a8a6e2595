#!/usr/bin/env bash
# Runs the whole test suite twice: in an optimised build and in an
# AddressSanitizer + UndefinedBehaviorSanitizer build. Fails on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
for preset in release asan; do
  echo "=== $preset ==="
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
