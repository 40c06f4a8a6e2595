// GPU half of the rotated bilinear sub-image: uploads the source, runs
// Qel::getSubGray8Block with one thread per destination pixel and downloads
// the whole destination. Pixels whose source position is outside become 0.
#pragma once

#include <cstdint>

#include "cuda_env.h"

namespace gpu {

void subGrayBilinearCuda(CudaEnv& env, const uint8_t* src, int srcWidth, int srcStride,
                         int srcHeight, uint8_t* dst, int dstWidth, int dstStride, int dstHeight,
                         int centreX, int centreY, float angleDeg);

// The same on the process-wide environment.
void subGrayBilinearCuda(const uint8_t* src, int srcWidth, int srcStride, int srcHeight,
                         uint8_t* dst, int dstWidth, int dstStride, int dstHeight, int centreX,
                         int centreY, float angleDeg);

}  // namespace gpu
