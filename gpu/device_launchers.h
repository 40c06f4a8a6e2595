// Launchers of the __global__ kernel wrappers, defined in the .cu files when
// the library is built with the CUDA toolkit. deviceLauncher() names one for a
// KernelLaunch, or null in a build without the toolkit.
#pragma once

#include "cuda_seam.h"

namespace gpu {

CudaError launchGetSubGray8Block(Dim3 grid, Dim3 block, const void* args);

// Clarity score: box downscale, cleaning, sum of squared differences.
CudaError launchZoomGrayBlock(Dim3 grid, Dim3 block, const void* args);
CudaError launchCleanGrayBlock(Dim3 grid, Dim3 block, const void* args);
CudaError launchCountClarityBlock(Dim3 grid, Dim3 block, const void* args);

// Vertical shear of a colour band.
CudaError launchSkewVerticalBlockDIB(Dim3 grid, Dim3 block, const void* args);

}  // namespace gpu

#if TARVIK_HAVE_CUDA
#define TARVIK_DEVICE_LAUNCHER(fn) (&::gpu::fn)
#else
#define TARVIK_DEVICE_LAUNCHER(fn) nullptr
#endif
