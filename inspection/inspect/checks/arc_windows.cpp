#include "inspection/inspect/checks/arc_windows.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/numeric.h"
#include "imaging/edge_point.h"
#include "imaging/finders.h"
#include "imaging/thinning.h"
#include "inspection/inspect/windows/point_lists.h"

namespace tarvik {

namespace {

constexpr int kAttempts = 4;
constexpr int kMinGapHalfWidth = 5;
constexpr int kMinClearedHalfSize = 30;
constexpr float kMinCentreDistance = 30.0f;
constexpr float kMinArcRadius = 30.0f;
constexpr float kMaxArcRadius = 200.0f;
constexpr double kMaxFacingAngle = 90.0;
constexpr int kRays = 20;
constexpr double kPi = 3.14159;

struct Square {
    int x0, y0, x1, y1;
};

Square squareAround(int x, int y, int h, int n) {
    return Square{std::max(x - h, 0), std::max(y - h, 0), std::min(x + h, n - 1),
                  std::min(y + h, n - 1)};
}

double degreesOf(float y, float x) { return static_cast<double>(std::atan2(y, x)) / kPi * 180.0; }

// |a - b| folded into 0..180.
double angleApart(double a, double b) {
    const double d = std::fabs(a - b);
    return d > 180.0 ? 360.0 - d : d;
}

// The largest value of work, the first in row-major order.
int widestGap(const uint8_t* work, int n, int* px, int* py) {
    int best = 0;
    for (int y = 0; y < n; ++y) {
        const uint8_t* row = work + imaging::pixelOffset(0, y, n);
        for (int x = 0; x < n; ++x) {
            if (row[x] > best) {
                best = row[x];
                *px = x;
                *py = y;
            }
        }
    }
    return best;
}

// Integer centroid of the pixels holding m in the square of half-size m.
void centroidOf(const uint8_t* work, int n, int m, int* px, int* py) {
    const Square s = squareAround(*px, *py, m, n);
    int64_t sx = 0, sy = 0, count = 0;
    for (int y = s.y0; y <= s.y1; ++y) {
        for (int x = s.x0; x <= s.x1; ++x) {
            if (work[imaging::pixelOffset(x, y, n)] != m) continue;
            sx += x;
            sy += y;
            ++count;
        }
    }
    if (count == 0) return;
    *px = static_cast<int>(sx / count);
    *py = static_cast<int>(sy / count);
}

void clearSquare(uint8_t* work, int n, int x, int y, int h) {
    const Square s = squareAround(x, y, h, n);
    for (int row = s.y0; row <= s.y1; ++row)
        std::fill(work + imaging::pixelOffset(s.x0, row, n),
                  work + imaging::pixelOffset(s.x1 + 1, row, n), uint8_t{0});
}

// An outward arc scan on the CAD window: background to material, all rays
// required to find their edge.
bool fitArc(const uint8_t* cadWin, int n, int x, int y, int outer, int inner, double start,
            int span, float circle[3], imaging::EdgePoint* points) {
    std::fill(points, points + kRays, imaging::kMissingEdgePoint);
    if (!imaging::findCircle(cadWin, n, n, n, x, y, outer, inner, static_cast<float>(start),
                             static_cast<float>(start + span), true, 1, 100, kRays, 5, 1, circle,
                             points, 0, 0))
        return false;
    return countValidPoints(reinterpret_cast<const float*>(points), kRays) == kRays;
}

int truncOrZero(double v) {
    int out = 0;
    imaging::truncToInt(v, out);
    return out;
}

// One candidate centre (cx, cy), its direction a0 to the window centre and
// the distance len: the arcs scanned from there in three overlapping
// sectors, each refitted from its own circle's centre.
bool scanArcsFrom(const uint8_t* cadWin, int n, int span, float tolerance, int cx, int cy,
                  double a0, double len, float* deviation, float circle[3]) {
    const float c = static_cast<float>(n / 2);
    const int outer = truncOrZero(std::min(3.0 * len, static_cast<double>(n)));
    const int inner = truncOrZero(len * 0.5);
    const int offsets[3] = {-span, -span / 2, 0};
    imaging::EdgePoint points[kRays];
    for (const int o : offsets) {
        float first[3];
        if (!fitArc(cadWin, n, cx, cy, outer, inner, o + a0, span, first, points) ||
            !(first[2] <= kMaxArcRadius))
            continue;

        // The refit starts from the circle's centre, put on the side of the
        // window centre that the candidate centre lies on.
        const float outer2 = std::min(2.0f * first[2], static_cast<float>(n));
        float wx = c - first[0], wy = c - first[1];
        double a1 = degreesOf(wy, wx);
        float centreX = first[0], centreY = first[1];
        if (angleApart(a1, a0) > kMaxFacingAngle) {
            const double cs = std::cos(kPi), sn = std::sin(kPi);
            const float tx = static_cast<float>(cs * wx - sn * wy);
            const float ty = static_cast<float>(sn * wx + cs * wy);
            wx = tx;
            wy = ty;
            centreX = c - wx;
            centreY = c - wy;
            a1 = degreesOf(wy, wx);
        }
        const float last = static_cast<float>(n - 1);
        centreX = std::clamp(centreX, 0.0f, last);
        centreY = std::clamp(centreY, 0.0f, last);
        const float ux = c - centreX, uy = c - centreY;
        const float reach = std::sqrt(ux * ux + uy * uy);

        float refit[3];
        if (!fitArc(cadWin, n, truncOrZero(centreX), truncOrZero(centreY), truncOrZero(outer2),
                    truncOrZero(reach * 0.5), o + a1, span, refit, points))
            continue;
        const float dev = meanCircleDeviation(refit, reinterpret_cast<const float*>(points), kRays);
        if (dev < *deviation) {
            *deviation = dev;
            std::copy(refit, refit + 3, circle);
        }
        if (refit[2] >= kMinArcRadius && refit[2] <= kMaxArcRadius) {
            const double a2 = degreesOf(c - refit[1], c - refit[0]);
            if (angleApart(a1, a2) < kMaxFacingAngle && dev < tolerance) return true;
        }
    }
    return false;
}

}  // namespace

bool matchArcWindows(uint8_t* work, const uint8_t* cadWin, const uint8_t* imgWin, int n, int span,
                     float tolerance, float* deviation, float circle[3]) {
    if (work == nullptr || cadWin == nullptr || imgWin == nullptr || deviation == nullptr ||
        circle == nullptr || n < 1)
        return false;
    *deviation = kNoArcDeviation;
    const size_t bytes = imaging::imageBytes(n, n);
    for (size_t i = 0; i < bytes; ++i) work[i] = imgWin[i] == 0 ? 255 : 0;
    imaging::thinBinaryGray8(work, n, n, n);
    const int c = n / 2;

    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        int cx = 0, cy = 0;
        const int m = widestGap(work, n, &cx, &cy);
        if (m < kMinGapHalfWidth) return false;
        centroidOf(work, n, m, &cx, &cy);
        clearSquare(work, n, cx, cy, std::max(m, kMinClearedHalfSize));

        // Candidate centres lie at least 30 pixels from the window centre.
        float vx = static_cast<float>(c - cx), vy = static_cast<float>(c - cy);
        float norm = std::sqrt(vx * vx + vy * vy);
        double len = static_cast<double>(norm) + 0.1;
        if (len < kMinCentreDistance) {
            // A gap centred on the window centre gives no direction to move in.
            if (norm == 0.0f) continue;
            const float scale = kMinCentreDistance / norm;
            vx *= scale;
            vy *= scale;
            cx = truncOrZero(c - vx);
            cy = truncOrZero(c - vy);
            norm = std::sqrt(vx * vx + vy * vy);
            len = static_cast<double>(norm) + 0.1;
        }
        // A centre on CAD material is not an arc's centre; one off the
        // window (windows under 61 pixels) has no material to test.
        if (cx >= 0 && cy >= 0 && cx < n && cy < n && cadWin[imaging::pixelOffset(cx, cy, n)] != 0)
            continue;
        if (scanArcsFrom(cadWin, n, span, tolerance, cx, cy, degreesOf(vy, vx), len, deviation,
                         circle))
            return true;
    }
    return false;
}

}  // namespace tarvik
