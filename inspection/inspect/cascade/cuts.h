// Window cuts of the candidate check cascade.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#include "imaging/crops.h"
#include "inspection/inspect/windows/geometry.h"

namespace tarvik {

// Cuts the side x side window (stride side) of src whose top-left corner is
// (x, y), with the source's own values. The window is cleared first, so the
// part beyond the source's edge holds 0 rather than what an earlier
// candidate left there. A corner beyond the int range puts the whole window
// off the source.
inline void cutWindow(const uint8_t* src, int srcWidth, int srcStride, int srcHeight, uint8_t* dst,
                      int side, int64_t x, int64_t y) {
    std::memset(dst, 0, size_t(side) * size_t(side));
    constexpr int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    if (x < lo || x > hi || y < lo || y > hi) return;
    imaging::cropGray(src, srcWidth, srcStride, srcHeight, dst, side, side, side, int(x), int(y));
}

// Every non-zero pixel of a 120x120 window becomes 255.
inline void makeTwoLevel(uint8_t* window) {
    for (int i = 0; i < kWindowBytes; ++i) window[i] = window[i] != 0 ? 255 : 0;
}

}  // namespace tarvik
