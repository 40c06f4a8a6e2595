// Drawing of small square planes for the tests of the window routines:
// filled boxes, straight lines and pixel counts on testing_support::Gray.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "support/gray_image.h"

namespace region_sketch {

using testing_support::Gray;

inline Gray plane(int n, uint8_t fill = 0) { return Gray(n, n, n, fill); }

// Inclusive box.
inline void box(Gray& g, int x0, int y0, int x1, int y1, uint8_t v) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) g.at(x, y) = v;
}

// Straight line from (x0, y0) to (x1, y1), one pixel per step of the longer
// axis, the other coordinate advancing by whole steps (integer division), so
// a line of slope 1/5 climbs one row every five columns.
inline void line(Gray& g, int x0, int y0, int x1, int y1, uint8_t v) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
        const int x = steps == 0 ? x0 : x0 + (x1 - x0) * i / steps;
        const int y = steps == 0 ? y0 : y0 + (y1 - y0) * i / steps;
        g.at(x, y) = v;
    }
}

// Filled disc: the pixels whose centres lie within r of (cx, cy).
inline void disc(Gray& g, double cx, double cy, double r, uint8_t v) {
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) g.at(x, y) = v;
}

inline int count(const Gray& g, uint8_t v) {
    return static_cast<int>(std::count(g.pixels.begin(), g.pixels.end(), v));
}

}  // namespace region_sketch
