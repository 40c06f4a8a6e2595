#include "skew_in_place.h"

#include <cstring>
#include <vector>

#include "base/numeric.h"
#include "inspection/gpu_or_cpu.h"

namespace tarvik {

namespace {

void skewImageInPlaceOn(gpu::CudaEnv* gpuEnv, uint8_t* img, int width, int stride, int height,
                        int shift, bool useGpu) {
    if (!isShearable(img, width, stride, height, shift)) return;
    // The shear reads img and writes a copy of it, so that the pixels it
    // does not reach keep their values.
    std::vector<uint8_t> work(img, img + imaging::imageBytes(stride, height));
    if (gpuEnv != nullptr)
        skewVerticalDIB(*gpuEnv, img, width, stride, height, 0, height, static_cast<float>(shift),
                        work.data(), width, stride, height, 0, useGpu);
    else
        skewVerticalDIB(img, width, stride, height, 0, height, static_cast<float>(shift),
                        work.data(), width, stride, height, 0, useGpu);
    if (shift > 0) {
        // Work row shift onwards moves up to row 0: the left edge rises by
        // shift rows and the right edge, sheared down by about as much, stays.
        if (shift < height)
            std::memcpy(img, work.data() + imaging::imageBytes(stride, shift),
                        imaging::imageBytes(stride, height - shift));
    } else {
        std::memcpy(img, work.data(), work.size());
    }
}

}  // namespace

void skewImageInPlace(uint8_t* img, int width, int stride, int height, int shift, bool useGpu) {
    skewImageInPlaceOn(nullptr, img, width, stride, height, shift, useGpu);
}

void skewImageInPlace(gpu::CudaEnv& gpuEnv, uint8_t* img, int width, int stride, int height,
                      int shift, bool useGpu) {
    skewImageInPlaceOn(&gpuEnv, img, width, stride, height, shift, useGpu);
}

}  // namespace tarvik
