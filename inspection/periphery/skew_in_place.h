// Straightening a 24-bit colour image in place by a vertical shear of a
// whole number of rows across its width.
#pragma once

#include <cstdint>

#include "base/numeric.h"

namespace gpu {
class CudaEnv;
}

namespace tarvik {

// A call the shear works on: a shift other than 0 and a usable image of
// three-byte pixels. skewImageInPlace leaves img of any other call unchanged.
inline bool isShearable(const uint8_t* img, int width, int stride, int height, int shift) {
    return shift != 0 && imaging::isUsableImage(img, width, stride, height, 3);
}

// img: width x height pixels of three bytes, rows stride bytes apart (at
// least 3 width). shift > 0 moves the left edge up by shift rows and keeps
// the right edge, leaving the last shift rows as they were; shift < 0 keeps
// the left edge and moves the right edge up by -shift rows. Pixels the shear
// cannot fill keep their old content. Whole rows move, row padding
// included. A call that is not isShearable, or whose work image cannot be
// had, leaves img unchanged (the latter throws std::bad_alloc). useGpu may
// be true only once the GPU environment is built; a shear the device cannot
// do runs on the CPU.
void skewImageInPlace(uint8_t* img, int width, int stride, int height, int shift, bool useGpu);

// The same with the GPU half on the given environment.
void skewImageInPlace(gpu::CudaEnv& gpuEnv, uint8_t* img, int width, int stride, int height,
                      int shift, bool useGpu);

}  // namespace tarvik
