// Per-pixel body of the vertical shear of a 24-bit colour band, shared by the
// device kernel and the stand-in device.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/numeric.h"

namespace Qel {

inline constexpr int kDibBytesPerPixel = 3;

struct SkewVerticalDIBArgs {
    const uint8_t* src;  // the source band: srcRows rows srcStride bytes apart
    int srcWidth, srcStride, srcRows;
    int srcOffset;  // band row at which destination row 0 starts
    uint8_t* dst;   // the destination band
    int dstWidth, dstStride, dstRows;
    float slope;
};

// Destination pixel (x, y) interpolates between band rows iy and iy + 1 at
// sy = x * slope + y + srcOffset; a pixel whose sample leaves the band keeps
// its value.
TARVIK_HD inline void skewVerticalDIBPixel(const SkewVerticalDIBArgs& a, int x, int y) {
    if (x < 0 || y < 0 || x >= a.dstWidth || y >= a.dstRows) return;
    const float base = static_cast<float>(static_cast<int64_t>(y) + a.srcOffset);
    const float sy = fmaf(static_cast<float>(x), a.slope, base);
    int iy;
    if (!imaging::truncToInt(sy, iy)) return;
    if (iy < 0 || iy >= a.srcRows - 1 || x >= a.srcWidth) return;
    const float f = sy - static_cast<float>(iy);
    const double w0 = 1.0 - static_cast<double>(f);
    const uint8_t* upper = a.src + imaging::pixelOffset(kDibBytesPerPixel * x, iy, a.srcStride);
    const uint8_t* lower = upper + a.srcStride;
    uint8_t* out = a.dst + imaging::pixelOffset(kDibBytesPerPixel * x, y, a.dstStride);
    for (int c = 0; c < kDibBytesPerPixel; ++c) {
        const double value = fma(w0, static_cast<double>(upper[c]),
                                 static_cast<double>(f * static_cast<float>(lower[c])));
        out[c] = imaging::saturateToByte(value);
    }
}

}  // namespace Qel
