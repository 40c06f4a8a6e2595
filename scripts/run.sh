#!/usr/bin/env bash
# Builds what the example host needs (the Debian packages, libtarvik.so and the
# example) where it is missing or out of date, in the same release build as
# scripts/build.sh, then runs the example: with no arguments on the board it
# draws itself, with two on a CAD code image and a test image.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

(
  cd "$root"
  scripts/install-deps.sh
  cmake --preset release >/dev/null
  cmake --build --preset release --target inspect_board
)
exec "$root/build/release/examples/inspect_board" "$@"
