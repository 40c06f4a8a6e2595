// Device wrapper of the vertical shear of a colour band: one thread per
// destination pixel, x and y from the block and thread indices.
#include <cuda_runtime.h>

#include "device_launchers.h"
#include "kernels/skew_vertical_dib.cuh"

namespace Qel {

__global__ void CUDA_skewVerticalBlockDIB(uint8_t* src, int srcWidth, int srcStride, int srcRows,
                                          int srcOffset, uint8_t* dst, int dstWidth,
                                          int dstStride, int dstRows, float slope) {
    const SkewVerticalDIBArgs a{src, srcWidth, srcStride, srcRows, srcOffset,
                                dst, dstWidth, dstStride, dstRows, slope};
    skewVerticalDIBPixel(a, static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x),
                         static_cast<int>(blockIdx.y * blockDim.y + threadIdx.y));
}

}  // namespace Qel

namespace gpu {

CudaError launchSkewVerticalBlockDIB(Dim3 grid, Dim3 block, const void* args) {
    const auto& a = *static_cast<const Qel::SkewVerticalDIBArgs*>(args);
    Qel::CUDA_skewVerticalBlockDIB<<<dim3(grid.x, grid.y, grid.z),
                                     dim3(block.x, block.y, block.z)>>>(
        const_cast<uint8_t*>(a.src), a.srcWidth, a.srcStride, a.srcRows, a.srcOffset, a.dst,
        a.dstWidth, a.dstStride, a.dstRows, a.slope);
    return cudaGetLastError();
}

}  // namespace gpu
