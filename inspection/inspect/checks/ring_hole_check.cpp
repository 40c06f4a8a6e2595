#include "inspection/inspect/checks/ring_hole_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/numeric.h"
#include "imaging/edge_point.h"
#include "imaging/finders.h"
#include "imaging/fit_residuals.h"
#include "inspection/inspect/windows/geometry.h"
#include "inspection/inspect/windows/point_lists.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

constexpr int kWindow = kWindowSide;
constexpr int kReach = 80;  // a hole this far away or farther is not the candidate's
constexpr int kRays = 50;
constexpr int kOuterRadius = 84;
constexpr int kMinCadPointsAbove = 16;
constexpr float kMaxResidual = 1.0f;

// The hole nearest the candidate among the ring holes; false when none lies
// within reach. Holes 80 or more pixels off on either axis are out of reach
// whatever the other axis says, so they are passed over before squaring:
// that keeps the squares small and picks the same hole.
bool nearestRingHole(const HoleRecord* holes, int holeCount, int holeOriginX, int holeOriginY,
                     int cadX, int cadY, int* dx, int* dy) {
    int64_t best = int64_t{kReach} * kReach;
    bool found = false;
    for (int i = 0; i < holeCount; ++i) {
        if (holes[i].kind != kRingHoleKind) continue;
        const int64_t hx = int64_t{holes[i].x} - holeOriginX - cadX;
        const int64_t hy = int64_t{holes[i].y} - holeOriginY - cadY;
        if (hx <= -kReach || hx >= kReach || hy <= -kReach || hy >= kReach) continue;
        const int64_t d2 = hx * hx + hy * hy;
        if (d2 < best) {
            best = d2;
            *dx = static_cast<int>(hx);
            *dy = static_cast<int>(hy);
            found = true;
        }
    }
    return found;
}

// A quarter of the valid points may be dropped as outliers.
int quarterOf(int valid) {
    int q = 0;
    imaging::truncToInt(valid * 0.25, q);
    return q;
}

// Radius of the hole circle around (x, y) when the finder fits one; the
// residual test is left to the caller, which counts the points differently
// for the two windows.
bool fitHole(const uint8_t* win, int x, int y, int threshold, int halfWindow,
             imaging::EdgePoint* points, float* radius) {
    std::fill(points, points + kRays, imaging::kMissingEdgePoint);
    float circle[3] = {0.0f, 0.0f, 0.0f};
    if (!imaging::findCircleBasic(win, kWindow, kWindow, kWindow, x, y, kOuterRadius, 1, -180.0f,
                                  180.0f, true, 1, threshold, kRays, halfWindow, 0, circle, points))
        return false;
    *radius = circle[2];
    return true;
}

}  // namespace

int ringHoleRadiusCode(float rCad, float diff, const InspectParams& params, float* score) {
    if (score == nullptr) return 0;
    if (std::fabs(diff) <= 0.01) return 0;
    const float ratio = diff / rCad;
    if (diff > 0.0f) {
        if (ratio > params[InspectParam::kRingHoleLargerRatio]) {
            *score = ratio;
            return kFlawRingHoleLargerRatio;
        }
        if (diff > params[InspectParam::kRingHoleLargerPixels]) {
            *score = diff;
            return kFlawRingHoleLargerPixels;
        }
        return 0;
    }
    if (-ratio > params[InspectParam::kRingHoleSmallerRatio]) {
        *score = -ratio;
        return kFlawRingHoleSmallerRatio;
    }
    if (-diff > params[InspectParam::kRingHoleSmallerPixels]) {
        *score = -diff;
        return kFlawRingHoleSmallerPixels;
    }
    return 0;
}

int checkRingHole(const uint8_t* cadWin, const uint8_t* imgWin, int holeOriginX, int holeOriginY,
                  int cadX, int cadY, const HoleRecord* holes, int holeCount,
                  const InspectParams& params, float* score) {
    if (cadWin == nullptr || imgWin == nullptr) return 0;
    int dx = 0, dy = 0;
    if (!nearestRingHole(holes, holeCount, holeOriginX, holeOriginY, cadX, cadY, &dx, &dy))
        return 0;
    const int wx = dx + kWindowCentre, wy = dy + kWindowCentre;

    imaging::EdgePoint points[kRays];
    const float* pointList = reinterpret_cast<const float*>(points);
    float rCad = 0.0f;
    if (!fitHole(cadWin, wx, wy, 30, 1, points, &rCad)) return 0;
    const int cadValid = countValidPoints(pointList, kRays);
    if (cadValid <= kMinCadPointsAbove) return 0;
    if (!(imaging::circleFitResidual(pointList, kRays, quarterOf(cadValid)) <= kMaxResidual))
        return 0;

    float rImage = 0.0f;
    if (!fitHole(imgWin, wx, wy, 128, 3, points, &rImage)) return 0;
    const int imageValid = countValidPoints(pointList, kRays);
    if (!(imaging::circleFitResidual(pointList, kRays, quarterOf(imageValid)) <= kMaxResidual))
        return 0;
    return ringHoleRadiusCode(rCad, rImage - rCad, params, score);
}

}  // namespace tarvik
