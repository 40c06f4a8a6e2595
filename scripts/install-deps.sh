#!/usr/bin/env bash
# Installs the Debian packages the build needs that are not there yet.
# Usage: scripts/install-deps.sh [extra-package ...]
# The CUDA toolkit is optional: without it the GPU halves build on a stand-in
# with no device, and the libraries run everything on the CPU.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config binutils libgtest-dev libgmock-dev
          libbenchmark-dev libzxing-dev libqrencode-dev "$@")
# stb_image reads the JPEG board pairs of the suspected-flaw search's
# integration test and benchmark, and the example host's images; stb_image_write
# writes the example's pictures.
packages+=(libstb-dev)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
    || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
