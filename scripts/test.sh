#!/usr/bin/env bash
# Runs the whole test suite twice: in an optimised build and in an
# AddressSanitizer + UndefinedBehaviorSanitizer build. Both builds always run;
# the script fails when either has a failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
failed=()
for preset in release asan; do
  echo "=== $preset ==="
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset" || failed+=("$preset")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "tests failed in: ${failed[*]}"
  exit 1
fi
