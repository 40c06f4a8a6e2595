// Runs one thread of a kernel's grid on the host: the stand-in device calls
// this for every (block, thread) pair, so a kernel's per-pixel function is the
// single definition of what both back ends compute.
#pragma once

#include "../cuda_seam.h"

namespace gpu {

template <typename Args, void (*Pixel)(const Args&, int, int)>
void runPixelThreadOnHost(const void* args, Dim3 blockIdx, Dim3 blockDim, Dim3 threadIdx) {
    const int x = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
    const int y = static_cast<int>(blockIdx.y * blockDim.y + threadIdx.y);
    Pixel(*static_cast<const Args*>(args), x, y);
}

}  // namespace gpu
