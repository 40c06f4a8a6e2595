// Window copies and cuts of the candidate check cascade.
#pragma once

#include <cstdint>
#include <cstring>

#include "imaging/crops.h"
#include "inspection/inspect/window_tests.h"

namespace tarvik {

inline void copyWindow(uint8_t* dst, const uint8_t* src) { std::memcpy(dst, src, kWindowBytes); }

// Cuts the side x side window (stride side) of src whose top-left corner is
// (x, y), with the source's own values. The window is cleared first, so the
// part beyond the source's edge holds 0 rather than what an earlier
// candidate left there.
inline void cutWindow(const uint8_t* src, int srcWidth, int srcStride, int srcHeight, uint8_t* dst,
                      int side, int x, int y) {
    std::memset(dst, 0, size_t(side) * size_t(side));
    imaging::cropGray(src, srcWidth, srcStride, srcHeight, dst, side, side, side, x, y);
}

// Every non-zero pixel of a 120x120 window becomes 255.
inline void makeTwoLevel(uint8_t* window) {
    for (int i = 0; i < kWindowBytes; ++i) window[i] = window[i] != 0 ? 255 : 0;
}

}  // namespace tarvik
