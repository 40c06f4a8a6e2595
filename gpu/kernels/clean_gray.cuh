// Per-pixel body of the cleaning of flat neighbourhoods in the clarity score,
// shared by the device kernel, the stand-in device and the CPU path.
//
// A pixel whose (2r + 1)^2 window (coordinates clamped into the image) has a
// mean squared deviation below the threshold takes the window's mean. The
// device reads src and writes dst; the CPU path passes the same buffer as
// both and visits the pixels row by row, so later windows see the cleaned
// values of earlier ones.
#pragma once

#include <cstdint>

#include "base/numeric.h"

namespace Qel {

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
    const ptrdiff_t at = imaging::pixelOffset(x, y, a.width);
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

}  // namespace Qel
