// Per-position body of the clarity score's last kernel: every scored
// position adds its term into one 64-bit sum. Shared by the device kernel
// and the stand-in device; the terms are the CPU path's.
#pragma once

#include <cstdint>

#include "atomic_counter.cuh"
#include "base/numeric.h"
#include "imaging/clarity_steps.h"

namespace Qel {

// Scored positions are 2 <= x <= width - 3 and 2 <= y <= height - 3.
TARVIK_HD inline bool isClarityPosition(int x, int y, int width, int height) {
    return x > 1 && x < width - 2 && y > 1 && y < height - 2;
}

struct ClarityCountArgs {
    const uint8_t* img;  // packed
    unsigned long long* sum;
    int width, height;
};

TARVIK_HD inline void countClarityPixel(const ClarityCountArgs& a, int x, int y) {
    if (!isClarityPosition(x, y, a.width, a.height)) return;
    addToCounter(a.sum, imaging::clarityTerm(a.img, a.width, x, y));
}

}  // namespace Qel
