// The three steps of the clarity score, pixel by pixel: the box downscale,
// the cleaning of flat neighbourhoods and the term of each scored position.
// Written once for the CPU path (clarity.cpp) and the device kernels of the
// GPU half, so they compile as host and device code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/numeric.h"

namespace imaging {

// ---- Box downscale ------------------------------------------------------------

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
    if (!truncToInt(static_cast<float>(i) * scale, s.begin) ||
        !truncToInt(static_cast<float>(i + 1) * scale, s.end))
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
        const uint8_t* row = a.src + pixelOffset(0, sy, a.srcStride);
        for (int sx = cols.begin; sx < cols.end; ++sx) sum += row[sx];
        if (cols.end > cols.begin) count += static_cast<uint64_t>(cols.end - cols.begin);
    }
    a.dst[pixelOffset(x, y, a.dstWidth)] = count == 0 ? 0 : static_cast<uint8_t>(sum / count);
}

// ---- Cleaning of flat neighbourhoods -------------------------------------------
//
// A pixel whose (2r + 1)^2 window (coordinates clamped into the image) has a
// mean squared deviation below the threshold takes the window's mean. The
// device reads src and writes dst; the CPU path passes the same buffer as
// both and visits the pixels row by row, so later windows see the cleaned
// values of earlier ones.

// The largest radius whose window sum fits an int64 with room to spare.
inline constexpr int kMaxCleanRadius = 1 << 26;

TARVIK_HD inline bool cleanRadiusFits(int radius) { return radius <= kMaxCleanRadius; }

struct CleanGrayArgs {
    const uint8_t* src;  // packed, width x height
    uint8_t* dst;        // packed; may be src itself
    int width, height, radius, threshold;
};

TARVIK_HD inline int64_t clampIndex(int64_t i, int size) {
    return i < 0 ? 0 : i >= size ? size - 1 : i;
}

TARVIK_HD inline void cleanGrayPixel(const CleanGrayArgs& a, int x, int y) {
    if (x < 0 || y < 0 || x >= a.width || y >= a.height) return;
    const ptrdiff_t at = pixelOffset(x, y, a.width);
    if (a.radius < 1 || !cleanRadiusFits(a.radius)) {
        a.dst[at] = a.src[at];
        return;
    }
    const int r = a.radius;
    int64_t sum = 0;
    for (int64_t dy = -r; dy <= r; ++dy) {
        const uint8_t* row = a.src + clampIndex(y + dy, a.height) * a.width;
        for (int64_t dx = -r; dx <= r; ++dx) sum += row[clampIndex(x + dx, a.width)];
    }
    const int64_t side = 2 * static_cast<int64_t>(r) + 1;
    const int64_t count = side * side;
    const int64_t mean = sum / count;
    float var = 0.0f;
    for (int64_t dy = -r; dy <= r; ++dy) {
        const uint8_t* row = a.src + clampIndex(y + dy, a.height) * a.width;
        for (int64_t dx = -r; dx <= r; ++dx) {
            const int64_t d = mean - row[clampIndex(x + dx, a.width)];
            var += static_cast<float>(d * d);
        }
    }
    a.dst[at] = var / static_cast<float>(count) < static_cast<float>(a.threshold)
                    ? static_cast<uint8_t>(mean)
                    : a.src[at];
}

// ---- Terms and score -------------------------------------------------------------

// Per-position term: the squared difference of the two neighbours two
// apart, across the row at even x and down the column at odd x. img packed,
// width x height; (x, y) a scored position, 2 <= x <= width - 3 and
// 2 <= y <= height - 3.
TARVIK_HD inline unsigned clarityTerm(const uint8_t* img, int width, int x, int y) {
    const uint8_t* p = img + pixelOffset(x, y, width);
    const int d = (x % 2 == 0) ? int{p[1]} - int{p[-1]} : int{p[width]} - int{p[-width]};
    return static_cast<unsigned>(d * d);
}

// The score: the mean of the terms over the (width - 4) x (height - 4)
// positions of a work image of at least 8 x 8.
inline float clarityMean(double sum, int width, int height) {
    const double positions = static_cast<double>((int64_t{width} - 4) * (int64_t{height} - 4));
    return static_cast<float>(sum / positions);
}

}  // namespace imaging
