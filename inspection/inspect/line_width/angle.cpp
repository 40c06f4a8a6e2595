/*
 * Finds the slant of a line by collecting the set pixels around a point and fitting a straight
 * line through them. Too few pixels or too large a residual end the search before the fit, so the
 * output is written only on success.
 */
#include "inspection/inspect/line_width/angle.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "imaging/fit_residuals.h"
#include "imaging/fitting.h"
#include "inspection/inspect/windows/geometry.h"

namespace tarvik {

namespace {

constexpr int kReach = 20;
constexpr int kMaxPoints = 100;
constexpr int kMinPoints = 21;
constexpr double kMaxResidual = 1.2;
// Slightly short of pi, so 45 degrees comes out as about 45.00004.
constexpr double kAnglePi = 3.14159;

}  // namespace

bool lineAngleAt(const uint8_t* window, int x, int y, float* angleDeg) {
    // 64-bit bounds keep x + kReach from overflowing for extreme coordinates.
    constexpr int64_t last = kWindowSide - 1;
    const int64_t x0 = std::max(int64_t{x} - kReach, int64_t{0});
    const int64_t x1 = std::min(int64_t{x} + kReach, last);
    const int64_t y0 = std::max(int64_t{y} - kReach, int64_t{0});
    const int64_t y1 = std::min(int64_t{y} + kReach, last);

    float points[2 * kMaxPoints];
    int count = 0;
    for (int64_t row = y0; row <= y1 && count < kMaxPoints; ++row) {
        const uint8_t* pixels = window + row * kWindowSide;
        for (int64_t column = x0; column <= x1 && count < kMaxPoints; ++column) {
            if (pixels[column] == 0) continue;
            points[2 * count] = static_cast<float>(column);
            points[2 * count + 1] = static_cast<float>(row);
            ++count;
        }
    }
    if (count < kMinPoints) return false;

    const float residual = imaging::lineFitResidual(points, count, 0);
    // Written as a negated comparison so that a NaN residual is rejected too.
    if (!(kMaxResidual > static_cast<double>(residual))) return false;

    double k = 0.0, b = 0.0;
    imaging::fitLine(count, points, &k, &b);
    *angleDeg = static_cast<float>(std::atan(k) / kAnglePi * 180.0);
    return true;
}

}  // namespace tarvik
