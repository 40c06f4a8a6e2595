#include "vertical_skew.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "crops.h"
#include "gpu/cuda_env.h"
#include "gpu/skew_vertical_cuda.h"

namespace imaging {

namespace {

constexpr int kBytesPerPixel = 3;
// Below this many rows (single-precision magnitude against the double) a
// shear is none.
constexpr double kLeastShift = 0.1;

void shearOnCpu(const uint8_t* src, int width, int srcStride, int srcHeight, int srcY,
                int outRows, float shift, uint8_t* dst, int dstWidth, int dstStride, int dstY) {
    const float slope = -(shift / static_cast<float>(width));
    const int columns = std::min(dstWidth, width);  // columns beyond the source are not written
    for (int r = 0; r < outRows; ++r) {
        const float base = static_cast<float>(int64_t{srcY} + r);
        uint8_t* out = dst + pixelOffset(0, dstY + r, dstStride);
        for (int x = 0; x < columns; ++x, out += kBytesPerPixel) {
            const float sy = static_cast<float>(x) * slope + base;
            int iy;
            if (!truncToInt(sy, iy) || iy < 0 || iy >= srcHeight - 1) continue;
            const float f = sy - static_cast<float>(iy);
            const double w0 = 1.0 - static_cast<double>(f);
            const uint8_t* upper = src + pixelOffset(kBytesPerPixel * x, iy, srcStride);
            const uint8_t* lower = upper + srcStride;
            for (int c = 0; c < kBytesPerPixel; ++c) {
                const double value = static_cast<double>(static_cast<float>(lower[c]) * f) +
                                     static_cast<double>(upper[c]) * w0;
                out[c] = saturateToByte(value);
            }
        }
    }
}

void skewVerticalDIBOn(gpu::CudaEnv* gpuEnv, const uint8_t* src, int width, int srcStride,
                       int srcHeight, int srcY, int rows, float shift, uint8_t* dst,
                       int dstWidth, int dstStride, int dstHeight, int dstY, bool useGpu) {
    if (!isUsableImage(src, width, srcStride, srcHeight, kBytesPerPixel) ||
        !isUsableImage(dst, dstWidth, dstStride, dstHeight, kBytesPerPixel) || rows < 1)
        return;
    int64_t firstRow = srcY;
    if (dstY < 0) {
        firstRow -= dstY;
        dstY = 0;
    }
    if (firstRow >= srcHeight || dstY >= dstHeight) return;
    srcY = static_cast<int>(firstRow);
    const int outRows = std::min(rows, dstHeight - dstY);

    if (static_cast<double>(std::fabs(shift)) < kLeastShift) {
        cropDIB(src, width, srcStride, srcHeight, dst + pixelOffset(0, dstY, dstStride), dstWidth,
                dstStride, outRows, 0, srcY);
        return;
    }
    // A device that cannot do the work (no buffer, a failed launch) leaves
    // the shear to the CPU.
    if (useGpu) {
        const bool sheared =
            gpuEnv != nullptr
                ? gpu::skewVerticalDIBCuda(*gpuEnv, src, width, srcStride, srcHeight, srcY, rows,
                                           shift, dst, dstWidth, dstStride, dstHeight, dstY)
                : gpu::skewVerticalDIBCuda(src, width, srcStride, srcHeight, srcY, rows, shift,
                                           dst, dstWidth, dstStride, dstHeight, dstY);
        if (sheared) return;
    }
    shearOnCpu(src, width, srcStride, srcHeight, srcY, outRows, shift, dst, dstWidth, dstStride,
               dstY);
}

}  // namespace

void skewVerticalDIB(const uint8_t* src, int width, int srcStride, int srcHeight, int srcY,
                     int rows, float shift, uint8_t* dst, int dstWidth, int dstStride,
                     int dstHeight, int dstY, bool useGpu) {
    skewVerticalDIBOn(nullptr, src, width, srcStride, srcHeight, srcY, rows, shift, dst, dstWidth,
                      dstStride, dstHeight, dstY, useGpu);
}

void skewVerticalDIB(gpu::CudaEnv& gpuEnv, const uint8_t* src, int width, int srcStride,
                     int srcHeight, int srcY, int rows, float shift, uint8_t* dst, int dstWidth,
                     int dstStride, int dstHeight, int dstY, bool useGpu) {
    skewVerticalDIBOn(&gpuEnv, src, width, srcStride, srcHeight, srcY, rows, shift, dst, dstWidth,
                      dstStride, dstHeight, dstY, useGpu);
}

}  // namespace imaging
