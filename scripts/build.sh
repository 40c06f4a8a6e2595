#!/usr/bin/env bash
# Builds libtarvik.so, libwenlo.so and libsennac.so and installs them with
# their headers under PREFIX (default: ./dist).
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=${PREFIX:-$PWD/dist}

scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
cmake --install build/release --prefix "$prefix"
echo "installed into $prefix"
