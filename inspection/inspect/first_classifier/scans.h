// Circle scans of the first classifier on the inner area of its 120x120
// planes (the part without the untrusted bands), and the ray measures read
// off their points. Centres, points and circles are in inner-area
// coordinates.
#pragma once

#include <bitset>
#include <cstdint>

#include "inspection/inspect/first_classifier/run.h"

namespace tarvik {

// A fitted circle (x, y, r); (-1, -1, -1) until a fit writes it.
struct CircleRecord {
    float c[3] = {-1.0f, -1.0f, -1.0f};
    float x() const { return c[0]; }
    float y() const { return c[1]; }
    float r() const { return c[2]; }
};

struct InnerScan {
    int centreX = 0, centreY = 0;
    int outerRadius = 0, innerRadius = 1;
    bool outward = true;
    int polarity = 0;
    int threshold = 0;
    int rays = kClassifierRays;
    int halfWindow = 1;
};

// findCircleBasic over -180..180 degrees on the inner area of `plane`. The
// points (one pair per ray) are set to misses first, so a scan the finder
// rejects leaves no earlier scan's points behind; an inner area that does
// not lie within the window is not scanned. The circle is written only when
// the finder succeeds.
bool scanInnerArea(const FirstClassifierRun& run, const uint8_t* plane, const InnerScan& scan,
                   CircleRecord& circle, float* points);

// Whether point i counts: both coordinates truncate to 0 or more.
bool isValidPoint(const float* points, int i);

// The distance of point i from (cx, cy), its coordinates truncated toward
// zero first. False for a missing point (or one no int can hold).
bool truncatedDistance(const float* points, int i, float cx, float cy, float* distance);

// A set of ray indices 0..49; indices outside never belong to it.
class RaySet {
public:
    void add(int ray) { rays_.set(static_cast<size_t>(ray)); }
    bool contains(int ray) const {
        return ray >= 0 && ray < kClassifierRays && rays_.test(static_cast<size_t>(ray));
    }
    // Whether any of the rays ray-2..ray+2 belongs to the set (no wrap-around).
    bool anyNear(int ray) const {
        for (int r = ray - 2; r <= ray + 2; ++r)
            if (contains(r)) return true;
        return false;
    }

private:
    std::bitset<kClassifierRays> rays_;
};

}  // namespace tarvik
