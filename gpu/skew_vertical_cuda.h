// GPU half of the vertical shear of a colour band: uploads the rows of the
// source the shear can read and the destination band, runs
// Qel::CUDA_skewVerticalBlockDIB with one thread per destination pixel and
// downloads the destination band. Pixels whose sample leaves the uploaded
// source rows keep their values.
#pragma once

#include <cstdint>

#include "cuda_env.h"

namespace gpu {

// Shears rows srcY .. of src (24-bit, width pixels, srcStride bytes per row)
// into dst from row dstY on, as far as `rows` rows and the destination
// reach, and returns true. Returns false when the device could not do the
// work: dstY is negative, a size is below 1, a pointer is null, the
// environment is not built, a device buffer cannot be had, or an upload or
// the launch fails. dst is then untouched, except when the final download
// itself fails, which leaves the band as the runtime left it.
bool skewVerticalDIBCuda(CudaEnv& env, const uint8_t* src, int width, int srcStride,
                         int srcHeight, int srcY, int rows, float shift, uint8_t* dst,
                         int dstWidth, int dstStride, int dstHeight, int dstY);

// The same on the process-wide environment.
bool skewVerticalDIBCuda(const uint8_t* src, int width, int srcStride, int srcHeight, int srcY,
                         int rows, float shift, uint8_t* dst, int dstWidth, int dstStride,
                         int dstHeight, int dstY);

}  // namespace gpu
