#include "inspection/masks/point_in_polygon.h"

#include <cfloat>
#include <cmath>
#include <cstddef>

namespace tarvik {

namespace {

constexpr double kPi = 3.1415926;
constexpr double kEpsilon = FLT_EPSILON;

// Angle in degrees that the edge from a to b subtends at the origin, signed
// by the edge's turning direction.
double signedEdgeAngle(double ax, double ay, double bx, double by) {
    const double lengthA = std::sqrt(ax * ax + ay * ay);
    const double lengthB = std::sqrt(bx * bx + by * by);
    if (lengthA < kEpsilon || lengthB < kEpsilon) return 0.0;
    double cosine = (ax * bx + ay * by) / (lengthA * lengthB);
    // Rounding can push the cosine just past +-1, where acos is NaN.
    if (cosine > 1.0) cosine = 1.0;
    if (cosine < -1.0) cosine = -1.0;
    const double degrees = std::acos(cosine) * 180.0 / kPi;
    return by * ax - bx * ay < -kEpsilon ? -degrees : degrees;
}

}  // namespace

bool pointInPolygon(double x, double y, int n, const int32_t* pts) {
    if (n < 1) return false;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const int32_t* a = pts + 2 * static_cast<size_t>(i);
        const int32_t* b = i + 1 == n ? pts : a + 2;
        sum += signedEdgeAngle(a[0] - x, a[1] - y, b[0] - x, b[1] - y);
    }
    return std::fabs(sum) > 359.99;
}

}  // namespace tarvik
