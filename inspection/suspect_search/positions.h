// Pixel positions the search computes in floating point, truncated toward
// zero through the range-checked helper. The search's own arithmetic never
// leaves the int range; a value that did would saturate.
#pragma once

#include <climits>

#include "base/numeric.h"

namespace tarvik {

inline int truncatedPosition(double v) {
    int out = v < 0 ? INT_MIN : INT_MAX;
    imaging::truncToInt(v, out);
    return out;
}

}  // namespace tarvik
