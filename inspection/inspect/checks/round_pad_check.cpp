/*
 * Measures a round pad twice with the same outward circle scan, first in the CAD window and then
 * in a hole-filled copy of the image window. The CAD fit is the gate: its point count and residual
 * decide the return value, and its centre and radius place the second scan. Both scans write into
 * the caller's one point buffer, so the CAD points have to be judged before the image scan runs.
 */
#include "inspection/inspect/checks/round_pad_check.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/numeric.h"
#include "imaging/edge_point.h"
#include "imaging/finders.h"
#include "imaging/fit_residuals.h"
#include "imaging/seed_fill.h"
#include "inspection/inspect/windows/geometry.h"
#include "inspection/inspect/windows/point_lists.h"

namespace tarvik {

namespace {

constexpr int kWindow = kWindowSide;
constexpr int kRays = 20;
constexpr int kMinValidPoints = 16;
constexpr float kMaxResidual = 1.0f;
constexpr uint8_t kOpenBackground = 128;

// The outward scan of a pad's outline: material to background.
bool fitPadOutline(const uint8_t* win, int x, int y, int outerRadius, float* points,
                   float circle[3]) {
    return imaging::findCircleBasic(win, kWindow, kWindow, kWindow, x, y, outerRadius, 1, -180.0f,
                                    180.0f, true, -1, 30, kRays, 3, 0, circle,
                                    reinterpret_cast<imaging::EdgePoint*>(points));
}

// Material as 255, background as 0, and background that no border pixel
// reaches (holes in the pad) as material, so that the scan sees the pad's
// outline only.
std::vector<uint8_t> padWithHolesFilled(const uint8_t* imgWin) {
    std::vector<uint8_t> b(kWindowBytes);
    // Any non-zero level becomes 255, so a 128 found later can only be background that the fill
    // reached.
    for (size_t i = 0; i < kWindowBytes; ++i) b[i] = imgWin[i] != 0 ? 255 : 0;
    const auto seed = [&b](int x, int y) {
        // Skips material and border pixels that an earlier seed already flooded, so a connected
        // stretch of background is filled once.
        if (b[imaging::pixelOffset(x, y, kWindow)] == 0)
            imaging::seedFillGray8Large(b.data(), kWindow, kWindow, kWindow, x, y, kOpenBackground);
    };
    for (int i = 0; i < kWindow; ++i) {
        seed(i, 0);
        seed(i, kWindow - 1);
        seed(0, i);
        seed(kWindow - 1, i);
    }
    // Pixels still 0 here are enclosed holes and turn into material together with the 255s; only
    // the flooded 128s go back to 0.
    for (uint8_t& v : b) v = v == kOpenBackground ? 0 : 255;
    return b;
}

}  // namespace

bool checkRoundPad(const uint8_t* cadWin, const uint8_t* imgWin, int radius, int cadCentre[2],
                   int imgCentre[2], float* cadRadius, float* imgRadius, float* points, int x,
                   int y) {
    if (cadWin == nullptr || imgWin == nullptr || cadCentre == nullptr || imgCentre == nullptr ||
        cadRadius == nullptr || imgRadius == nullptr || points == nullptr)
        return false;

    int outer = 0;
    float cad[3] = {0.0f, 0.0f, 0.0f};
    // The scan reaches half a radius past the nominal outline: radius 15 gives 22.5, truncated to
    // 22.
    if (!imaging::truncToInt(radius * 1.5, outer) ||
        !fitPadOutline(cadWin, x, y, outer, points, cad))
        return false;
    const int valid = countValidPoints(points, kRays);
    if (valid < kMinValidPoints) return false;
    int removals = 0;
    // A quarter of the valid points may be dropped as outliers, rounded down: 16 to 19 points
    // allow 4, all 20 allow 5.
    imaging::truncToInt(valid * 0.25, removals);
    // Written as a negated "less than" so that a NaN residual is rejected too.
    if (!(imaging::circleFitResidual(points, kRays, removals) < kMaxResidual)) return false;

    // A centre too far off to be a pixel position establishes no circle.
    int cx = 0, cy = 0;
    if (!imaging::truncToInt(cad[0], cx) || !imaging::truncToInt(cad[1], cy)) return false;
    cadCentre[0] = cx;
    cadCentre[1] = cy;
    *cadRadius = cad[2];

    const std::vector<uint8_t> filled = padWithHolesFilled(imgWin);
    float img[3] = {0.0f, 0.0f, 0.0f};
    int imgOuter = 0, ix = 0, iy = 0;
    // A failure in this chain does not change the return value; the caller still gets the CAD
    // result, but the points may no longer be those of the CAD scan.
    if (imaging::truncToInt(cad[2] * 1.5, imgOuter) &&
        fitPadOutline(filled.data(), cx, cy, imgOuter, points, img) &&
        imaging::truncToInt(img[0], ix) && imaging::truncToInt(img[1], iy)) {
        imgCentre[0] = ix;
        imgCentre[1] = iy;
        *imgRadius = img[2];
    }
    return true;
}

}  // namespace tarvik
