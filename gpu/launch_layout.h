// The launch layout every kernel of the library uses: square blocks of b x b
// threads, b = (int)sqrtf(maxThreadsPerBlock), and a grid that covers the
// output with one thread per pixel.
#pragma once

#include <cmath>

#include "cuda_seam.h"

namespace gpu {

struct LaunchLayout {
    Dim3 grid;
    Dim3 block;
};

// Blocks needed to cover `extent` pixels with `side` threads each.
inline unsigned blocksToCover(int extent, int side) {
    int q = extent / side;
    if (q * side < extent) ++q;
    return static_cast<unsigned>(q);
}

// maxThreadsPerBlock >= 1, width and height >= 1.
inline LaunchLayout launchLayoutFor(int maxThreadsPerBlock, int width, int height) {
    const int side = static_cast<int>(sqrtf(static_cast<float>(maxThreadsPerBlock)));
    LaunchLayout layout;
    layout.block = Dim3{static_cast<unsigned>(side), static_cast<unsigned>(side), 1};
    layout.grid = Dim3{blocksToCover(width, side), blocksToCover(height, side), 1};
    return layout;
}

}  // namespace gpu
