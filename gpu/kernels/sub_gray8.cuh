// Per-pixel body of the rotated bilinear sub-image kernel, shared by the
// device kernel and the stand-in device.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/numeric.h"

namespace Qel {

struct SubGray8Args {
    const uint8_t* src;
    int srcWidth, srcStride, srcHeight;
    uint8_t* dst;
    int dstWidth, dstStride, dstHeight;
    int centreX, centreY;
    float sinA, cosA;
};

// Samples destination pixel (x, y); pixels whose source position is outside
// are left alone (the caller has cleared the destination).
TARVIK_HD inline void getSubGray8Pixel(const SubGray8Args& a, int x, int y) {
    if (x < 0 || y < 0 || x >= a.dstWidth || y >= a.dstHeight) return;
    const float u = static_cast<float>(x) - static_cast<float>(a.dstWidth - 1) * 0.5f;
    const float v = static_cast<float>(y) - static_cast<float>(a.dstHeight - 1) * 0.5f;
    const float sx = static_cast<float>(a.centreX) + (u * a.cosA - v * a.sinA);
    const float sy = static_cast<float>(a.centreY) + fmaf(u, a.sinA, v * a.cosA);
    int ix, iy;
    if (!imaging::truncToInt(sx, ix) || !imaging::truncToInt(sy, iy)) return;
    if (ix < 0 || ix >= a.srcWidth - 1 || iy < 0 || iy >= a.srcHeight - 1) return;
    const float fx = sx - static_cast<float>(ix);
    const float fy = sy - static_cast<float>(iy);
    const uint8_t* row0 = a.src + imaging::pixelOffset(ix, iy, a.srcStride);
    const uint8_t* row1 = row0 + a.srcStride;
    const float p00 = row0[0], p10 = row0[1], p01 = row1[0], p11 = row1[1];
    float t = ((1.0f - fx) * fy) * p01;
    t = fmaf((1.0f - fx) * (1.0f - fy), p00, t);
    t = fmaf(fx * (1.0f - fy), p10, t);
    t = fmaf(fx * fy, p11, t);
    a.dst[imaging::pixelOffset(x, y, a.dstStride)] =
        imaging::saturateToByte(static_cast<double>(t) + 0.5);
}

}  // namespace Qel
