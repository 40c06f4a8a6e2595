// Inside test of a point against a closed polygon by its winding angle.
#pragma once

#include <cstdint>

namespace tarvik {

// True when the edges of the polygon (n int32 (x, y) vertices, the last
// joined to the first) turn through a full circle as seen from (x, y). A
// point on a vertex counts as outside (its two edges add nothing), as does
// every point when n < 1.
bool pointInPolygon(double x, double y, int n, const int32_t* pts);

}  // namespace tarvik
