/*
 * Clears the caller's points, scans the window part inside the bands, and reads validity and
 * distances off the result, with coordinates counted from the inner area's corner.
 */
#include "inspection/inspect/first_classifier/scans.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "base/numeric.h"
#include "imaging/edge_point.h"
#include "imaging/finders.h"

namespace tarvik {

bool scanInnerArea(const FirstClassifierRun& run, const uint8_t* plane, const InnerScan& scan,
                   CircleRecord& circle, float* points) {
    for (int i = 0; i < 2 * scan.rays; ++i) points[i] = -FLT_MAX;
    // Bands of 10 leave 100 by 100 pixels; in 64 bits the subtraction cannot overflow, however
    // large the band.
    const int64_t width = kWindowSide - 2 * int64_t(run.bandX);
    const int64_t height = kWindowSide - 2 * int64_t(run.bandY);
    if (run.bandX < 0 || run.bandY < 0 || width < 1 || height < 1) return false;
    // Only the start moves; the row stride stays that of the whole window.
    const uint8_t* inner = plane + imaging::pixelOffset(run.bandX, run.bandY, kWindowSide);
    return imaging::findCircleBasic(
        inner, int(width), kWindowSide, int(height), scan.centreX, scan.centreY, scan.outerRadius,
        scan.innerRadius, -180.0f, 180.0f, scan.outward, scan.polarity, scan.threshold, scan.rays,
        scan.halfWindow, 0, circle.c, reinterpret_cast<imaging::EdgePoint*>(points));
}

bool isValidPoint(const float* points, int i) {
    // Truncation gives 0 or more exactly above -1; the miss marker is far below.
    return points[2 * i] > -1.0f && points[2 * i + 1] > -1.0f;
}

// A point at (13.9, 4.2) is measured as (13, 4), so it lies 5 from (10, 0). On false, distance is
// left unwritten.
bool truncatedDistance(const float* points, int i, float cx, float cy, float* distance) {
    int x = 0, y = 0;
    if (!imaging::truncToInt(points[2 * i], x) || !imaging::truncToInt(points[2 * i + 1], y))
        return false;
    const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
    *distance = std::sqrt(dx * dx + dy * dy);
    return true;
}

}  // namespace tarvik
