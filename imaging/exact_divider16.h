// Exact truncating division of 16-bit sums by a divisor fixed for a whole
// image, as a multiply-high and shifts (Granlund and Montgomery's round-up
// method with the add fix-up), so that vector lanes can divide too.
#pragma once

#include <cstdint>

namespace imaging {

struct Divider16 {
    uint16_t multiplier;
    int shift;
};

// For divisors 2..65535; s / divisor == divide16(s, makeDivider16(divisor))
// for every s in 0..65535.
inline Divider16 makeDivider16(unsigned divisor) {
    int log2Ceil = 0;
    while ((1u << log2Ceil) < divisor) ++log2Ceil;
    const uint64_t excess = (uint64_t(1) << log2Ceil) - divisor;
    return {uint16_t((uint64_t(65536) * excess) / divisor + 1), log2Ceil - 1};
}

inline uint16_t divide16(uint16_t s, Divider16 d) {
    const uint16_t t = uint16_t((uint32_t(s) * d.multiplier) >> 16);
    return uint16_t(uint16_t(t + uint16_t(uint16_t(s - t) >> 1)) >> d.shift);
}

}  // namespace imaging
