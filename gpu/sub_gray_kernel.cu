// Device wrapper of the rotated sub-image kernel: one thread per destination
// pixel, x and y from the block and thread indices.
#include <cuda_runtime.h>

#include "kernels/sub_gray8.cuh"
#include "device_launchers.h"

namespace Qel {

__global__ void getSubGray8Block(uint8_t* src, int srcWidth, int srcStride, int srcHeight,
                                 uint8_t* dst, int dstWidth, int dstStride, int dstHeight,
                                 int centreX, int centreY, float sinA, float cosA) {
    const SubGray8Args a{src, srcWidth, srcStride, srcHeight, dst, dstWidth, dstStride,
                         dstHeight, centreX, centreY, sinA, cosA};
    getSubGray8Pixel(a, static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x),
                     static_cast<int>(blockIdx.y * blockDim.y + threadIdx.y));
}

}  // namespace Qel

namespace gpu {

CudaError launchGetSubGray8Block(Dim3 grid, Dim3 block, const void* args) {
    const auto& a = *static_cast<const Qel::SubGray8Args*>(args);
    Qel::getSubGray8Block<<<dim3(grid.x, grid.y, grid.z), dim3(block.x, block.y, block.z)>>>(
        const_cast<uint8_t*>(a.src), a.srcWidth, a.srcStride, a.srcHeight, a.dst, a.dstWidth,
        a.dstStride, a.dstHeight, a.centreX, a.centreY, a.sinA, a.cosA);
    return cudaGetLastError();
}

}  // namespace gpu
