// GPU half of the clarity score: uploads a packed gray image, runs the box
// downscale, the cleaning of flat neighbourhoods and the sum of squared
// differences as three kernels, and downloads only the 8-byte sum. The
// cleaning reads the downscaled image and writes a second one, so unlike the
// in-place CPU cleaning no window sees an already cleaned pixel.
#pragma once

#include <cstdint>

#include "cuda_env.h"

namespace gpu {

// The score of img (width x height, stride = width), or 0 when the
// environment is not built, a device buffer cannot be had or the arguments
// are unusable (a size below 1, a null pointer, a radius beyond the cleaning
// window's limit).
float countClarityCuda(CudaEnv& env, const uint8_t* img, int width, int height, int shift,
                       int radius, int threshold);

// The same on the process-wide environment.
float countClarityCuda(const uint8_t* img, int width, int height, int shift, int radius,
                       int threshold);

}  // namespace gpu
