// Runs one thread of a kernel's grid on the host: the stand-in device calls
// this for every (block, thread) pair, so a kernel's per-pixel function is the
// single definition of what both back ends compute.
#pragma once

#include "../cuda_seam.h"
#include "../launch_layout.h"

namespace gpu {

template <typename Args, void (*Pixel)(const Args&, int, int)>
void runPixelThreadOnHost(const void* args, Dim3 blockIdx, Dim3 blockDim, Dim3 threadIdx) {
    const int x = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
    const int y = static_cast<int>(blockIdx.y * blockDim.y + threadIdx.y);
    Pixel(*static_cast<const Args*>(args), x, y);
}

// A launch of the kernel whose per-pixel function is Pixel, over `layout`;
// `onDevice` is its device launcher (null in a build without the toolkit).
// `args` must outlive the launch.
template <typename Args, void (*Pixel)(const Args&, int, int)>
KernelLaunch pixelKernelLaunch(const LaunchLayout& layout,
                               CudaError (*onDevice)(Dim3, Dim3, const void*), const Args& args) {
    KernelLaunch launch;
    launch.grid = layout.grid;
    launch.block = layout.block;
    launch.runThreadOnHost = &runPixelThreadOnHost<Args, Pixel>;
    launch.launchOnDevice = onDevice;
    launch.args = &args;
    return launch;
}

}  // namespace gpu
