// Straightening a 24-bit colour image in place by a vertical shear of a
// whole number of rows across its width.
#pragma once

#include <cstdint>

namespace gpu {
class CudaEnv;
}

namespace tarvik {

// img: width x height pixels of three bytes, rows stride bytes apart (at
// least 3 width). shift > 0 moves the left edge up by shift rows and keeps
// the right edge, leaving the last shift rows as they were; shift < 0 keeps
// the left edge and moves the right edge up by -shift rows. Pixels the shear
// cannot fill keep their old content. Whole rows move, row padding
// included. shift 0, unusable geometry or a work image that cannot be had
// leave img unchanged (the latter throws std::bad_alloc). useGpu may be true
// only once the GPU environment is built; a shear the device cannot do runs
// on the CPU.
void skewImageInPlace(uint8_t* img, int width, int stride, int height, int shift, bool useGpu);

// The same with the GPU half on the given environment.
void skewImageInPlace(gpu::CudaEnv& gpuEnv, uint8_t* img, int width, int stride, int height,
                      int shift, bool useGpu);

}  // namespace tarvik
