// Device wrappers of the three clarity-score kernels: one thread per
// downscaled pixel, x and y from the block and thread indices.
#include <cuda_runtime.h>

#include "device_launchers.h"
#include "imaging/clarity_steps.h"
#include "kernels/clarity_count.cuh"

namespace Qel {

namespace {

__device__ int threadX() { return static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x); }
__device__ int threadY() { return static_cast<int>(blockIdx.y * blockDim.y + threadIdx.y); }

}  // namespace

__global__ void ZoomGrayBlock(uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst,
                              int dstWidth, int dstHeight) {
    const imaging::ZoomGrayArgs a{src, srcWidth, srcWidth, srcHeight, dst, dstWidth, dstHeight};
    imaging::zoomGrayPixel(a, threadX(), threadY());
}

__global__ void cleanGrayBlock(const uint8_t* src, uint8_t* dst, int width, int height,
                               int radius, int threshold) {
    const imaging::CleanGrayArgs a{src, dst, width, height, radius, threshold};
    imaging::cleanGrayPixel(a, threadX(), threadY());
}

__global__ void countClarityBlock(uint8_t* img, unsigned long long* sum, int width, int height) {
    const ClarityCountArgs a{img, sum, width, height};
    countClarityPixel(a, threadX(), threadY());
}

}  // namespace Qel

namespace gpu {

namespace {

dim3 toDim3(Dim3 d) { return dim3(d.x, d.y, d.z); }

}  // namespace

CudaError launchZoomGrayBlock(Dim3 grid, Dim3 block, const void* args) {
    // The device kernel reads a packed source: its row pitch is its width.
    const auto& a = *static_cast<const imaging::ZoomGrayArgs*>(args);
    Qel::ZoomGrayBlock<<<toDim3(grid), toDim3(block)>>>(const_cast<uint8_t*>(a.src), a.srcWidth,
                                                         a.srcHeight, a.dst, a.dstWidth,
                                                         a.dstHeight);
    return cudaGetLastError();
}

CudaError launchCleanGrayBlock(Dim3 grid, Dim3 block, const void* args) {
    const auto& a = *static_cast<const imaging::CleanGrayArgs*>(args);
    Qel::cleanGrayBlock<<<toDim3(grid), toDim3(block)>>>(a.src, a.dst, a.width, a.height,
                                                          a.radius, a.threshold);
    return cudaGetLastError();
}

CudaError launchCountClarityBlock(Dim3 grid, Dim3 block, const void* args) {
    const auto& a = *static_cast<const Qel::ClarityCountArgs*>(args);
    Qel::countClarityBlock<<<toDim3(grid), toDim3(block)>>>(const_cast<uint8_t*>(a.img), a.sum,
                                                             a.width, a.height);
    return cudaGetLastError();
}

}  // namespace gpu
