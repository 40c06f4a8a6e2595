// Rotated sub-images: a destination-sized gray image cut from a larger gray
// source, centred on a float point of the source and turned by an angle in
// degrees (positive turns the sampling frame clockwise on screen, y down).
//
// Destination pixels whose source position is outside keep their content;
// neither function clears the destination. Invalid arguments (a size below
// 1, a null pointer, a stride shorter than its row) write nothing.
#pragma once

#include <cstdint>

namespace gpu {
class CudaEnv;
}

namespace imaging {

// Bilinear sampling. Angles below 0.001 degrees give a straight crop: a plain
// copy when the window's corner lies within 0.2 pixel of whole numbers,
// otherwise interpolation. Rotated crops with useGpu run on the GPU about the
// centre truncated to whole pixels, and there outside pixels become 0. useGpu
// may be true only once the GPU environment is built.
void subGrayBilinear(const uint8_t* src, int srcWidth, int srcStride, int srcHeight, uint8_t* dst,
                     int dstWidth, int dstStride, int dstHeight, float centreX, float centreY,
                     float angleDeg, bool useGpu);

// The same with the GPU half on the given environment instead of the
// process-wide one.
void subGrayBilinear(gpu::CudaEnv& gpuEnv, const uint8_t* src, int srcWidth, int srcStride,
                     int srcHeight, uint8_t* dst, int dstWidth, int dstStride, int dstHeight,
                     float centreX, float centreY, float angleDeg, bool useGpu);

// Nearest-neighbour sampling on the CPU. The last source column and row are
// never sampled by the rotated case.
void subGrayNearest(const uint8_t* src, int srcWidth, int srcStride, int srcHeight, uint8_t* dst,
                    int dstWidth, int dstStride, int dstHeight, float centreX, float centreY,
                    float angleDeg);

}  // namespace imaging
