// Per-pixel body of the box downscale of the clarity score, shared by the
// device kernel, the stand-in device and the CPU path.
#pragma once

#include <cstdint>

#include "base/numeric.h"

namespace Qel {

// Size of the clarity score's work image: the source reduced by 2^s, with
// s = max(shift, 0) taken modulo 32, and at least 8 x 8.
struct ClarityWorkSize {
    int width, height;
};

TARVIK_HD inline ClarityWorkSize clarityWorkSize(int width, int height, int shift) {
    const int s = shift < 0 ? 0 : (shift & 31);
    const int w = width >> s, h = height >> s;
    return ClarityWorkSize{w < 8 ? 8 : w, h < 8 ? 8 : h};
}

struct ZoomGrayArgs {
    const uint8_t* src;
    int srcWidth, srcStride, srcHeight;
    uint8_t* dst;  // packed, dstWidth x dstHeight
    int dstWidth, dstHeight;
};

// Source cells [begin, end) that output cell i covers along one axis, with
// scale = srcSize / dstSize. The end is clamped to srcSize - 1, not srcSize,
// so the last source column and row never count.
struct BoxSpan {
    int begin, end;
};

TARVIK_HD inline BoxSpan boxSpan(int i, float scale, int srcSize) {
    BoxSpan s{0, 0};
    if (!imaging::truncToInt(static_cast<float>(i) * scale, s.begin) ||
        !imaging::truncToInt(static_cast<float>(i + 1) * scale, s.end))
        return BoxSpan{0, 0};
    if (s.end >= srcSize) s.end = srcSize - 1;
    return s;
}

// Output pixel (x, y) is the truncated mean of its source window, 0 when the
// window is empty.
TARVIK_HD inline void zoomGrayPixel(const ZoomGrayArgs& a, int x, int y) {
    if (x < 0 || y < 0 || x >= a.dstWidth || y >= a.dstHeight) return;
    const float scaleX = static_cast<float>(a.srcWidth) / static_cast<float>(a.dstWidth);
    const float scaleY = static_cast<float>(a.srcHeight) / static_cast<float>(a.dstHeight);
    const BoxSpan cols = boxSpan(x, scaleX, a.srcWidth);
    const BoxSpan rows = boxSpan(y, scaleY, a.srcHeight);
    uint64_t sum = 0, count = 0;
    for (int sy = rows.begin; sy < rows.end; ++sy) {
        const uint8_t* row = a.src + imaging::pixelOffset(0, sy, a.srcStride);
        for (int sx = cols.begin; sx < cols.end; ++sx) sum += row[sx];
        if (cols.end > cols.begin) count += static_cast<uint64_t>(cols.end - cols.begin);
    }
    a.dst[imaging::pixelOffset(x, y, a.dstWidth)] =
        count == 0 ? 0 : static_cast<uint8_t>(sum / count);
}

}  // namespace Qel
