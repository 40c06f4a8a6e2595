// Per-position term of the clarity score: the squared difference of the two
// neighbours two apart, across the row at even x and down the column at odd
// x. Shared by the device kernel, the stand-in device and the CPU path.
#pragma once

#include <cstdint>

#include "atomic_counter.cuh"
#include "base/numeric.h"

namespace Qel {

// Scored positions are 2 <= x <= width - 3 and 2 <= y <= height - 3.
TARVIK_HD inline bool isClarityPosition(int x, int y, int width, int height) {
    return x > 1 && x < width - 2 && y > 1 && y < height - 2;
}

// img packed, width x height; (x, y) a scored position.
TARVIK_HD inline unsigned clarityTerm(const uint8_t* img, int width, int x, int y) {
    const uint8_t* p = img + imaging::pixelOffset(x, y, width);
    const int d = (x % 2 == 0) ? int{p[1]} - int{p[-1]} : int{p[width]} - int{p[-width]};
    return static_cast<unsigned>(d * d);
}

// The score: the mean of the terms over the (width - 4) x (height - 4)
// positions of a work image of at least 8 x 8.
inline float clarityMean(double sum, int width, int height) {
    const double positions = static_cast<double>((int64_t{width} - 4) * (int64_t{height} - 4));
    return static_cast<float>(sum / positions);
}

struct ClarityCountArgs {
    const uint8_t* img;  // packed
    unsigned long long* sum;
    int width, height;
};

TARVIK_HD inline void countClarityPixel(const ClarityCountArgs& a, int x, int y) {
    if (!isClarityPosition(x, y, a.width, a.height)) return;
    addToCounter(a.sum, clarityTerm(a.img, a.width, x, y));
}

}  // namespace Qel
