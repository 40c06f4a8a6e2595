// An edge position found along a scan line, in image pixels, or the marker
// that a scan line found none.
#pragma once

#include <cfloat>

namespace imaging {

struct EdgePoint {
    float x, y;
};

// A scan line without an accepted edge: both coordinates at -FLT_MAX.
inline constexpr EdgePoint kMissingEdgePoint = {-FLT_MAX, -FLT_MAX};

// Readers take a point as missing when both coordinates lie below -2^31.
inline bool isMissingEdgePoint(const EdgePoint& p) {
    return double(p.x) < -2147483648.0 && double(p.y) < -2147483648.0;
}

}  // namespace imaging
