/*
 * Decides from a skeleton's end points and half-width range whether it can be a ring, then
 * confirms that a round hole lies at the centre of the window. The skeleton test comes first, so
 * the window is modified only for shapes that pass it. The bounds of the flooded hole supply the
 * centre and outer radius of a circle scan, whose points are then judged by count and residual.
 * The junction is written while the skeleton is measured, so it can change even when the result is
 * kNoRing.
 */
#include "inspection/inspect/checks/skeleton_arcs.h"

#include <algorithm>
#include <cstddef>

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
constexpr int kMinHolePixels = 101;
constexpr uint8_t kProbed = 10;
// Seven positions on each axis, centred on 60.
constexpr int kProbeLow = 57, kProbeHigh = 63;

struct SkeletonShape {
    int endPoints = 0;
    int setPixels = 0;
    int linked = 0;  // pixels with at least one set neighbour
    // The two extremes start at opposite ends of the range, so the first linked pixel sets both.
    int maxValue = 0;
    int minValue = 255;
};

// Reads all eight surrounding pixels without a bounds check, so p must lie at least one pixel
// inside the window.
int setNeighbours(const uint8_t* p) {
    int n = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if ((dx != 0 || dy != 0) && p[imaging::pixelOffset(dx, dy, kWindow)] != 0) ++n;
    return n;
}

// The skeleton's end points, branch points and half-width range, over the
// pixels one inside the window's border (their neighbours stay inside it).
SkeletonShape measureSkeleton(const uint8_t* skeleton, int junction[2]) {
    SkeletonShape s;
    for (int y = 1; y < kWindow - 1; ++y) {
        for (int x = 1; x < kWindow - 1; ++x) {
            const uint8_t* p = skeleton + imaging::pixelOffset(x, y, kWindow);
            if (*p == 0) continue;
            ++s.setPixels;
            const int n = setNeighbours(p);
            if (n == 1) ++s.endPoints;
            if (n == 3) {
                junction[0] = x;
                junction[1] = y;
            }
            // An isolated pixel counts in setPixels but is kept out of the half-width range, so a
            // stray dot cannot widen the spread.
            if (n >= 1) {
                ++s.linked;
                s.maxValue = std::max<int>(s.maxValue, *p);
                s.minValue = std::min<int>(s.minValue, *p);
            }
        }
    }
    return s;
}

int ringKind(const SkeletonShape& s) {
    // Without a linked pixel there is no half-width range to compare.
    if (s.linked == 0) return kNoRing;
    // The divisor is at least 1 because only non-zero pixels enter the range. The division
    // truncates: half-widths 3 to 8 give 2 and still pass as an open ring, 3 to 9 give 3 and fail;
    // a closed ring passes with 3 to 5 but not with 3 to 6.
    const int spread = s.maxValue / s.minValue;
    if (s.endPoints == 1) return spread >= 3 ? kNoRing : kOpenRing;
    if (s.endPoints == 0 && s.setPixels >= 2 && spread < 2) return kClosedRing;
    return kNoRing;
}

// The first background region of more than 100 pixels that the centre 7x7
// reaches; smaller regions stay filled, so they are not probed again.
bool findHole(int16_t* fillStack, uint8_t* window, imaging::RegionBounds* hole) {
    for (int x = kProbeLow; x <= kProbeHigh; ++x) {
        for (int y = kProbeLow; y <= kProbeHigh; ++y) {
            // Skips material as well as background that an earlier probe filled with 10.
            if (window[imaging::pixelOffset(x, y, kWindow)] != 0) continue;
            const int count = imaging::seedFillGray8(fillStack, window, kWindow, kWindow, kWindow,
                                                     x, y, kProbed, hole);
            if (count >= kMinHolePixels) return true;
        }
    }
    return false;
}

}  // namespace

int analyseSkeletonArcs(int16_t* fillStack, const uint8_t* skeleton, uint8_t* window,
                        int junction[2], int* holeX, int* holeY) {
    if (fillStack == nullptr || skeleton == nullptr || window == nullptr || junction == nullptr ||
        holeX == nullptr || holeY == nullptr)
        return kNoRing;
    const int kind = ringKind(measureSkeleton(skeleton, junction));
    if (kind == kNoRing) return kNoRing;

    imaging::RegionBounds hole{};
    if (!findHole(fillStack, window, &hole)) return kNoRing;
    const int cx = (hole.maxX + hole.minX) / 2, cy = (hole.maxY + hole.minY) / 2;
    // Half the longer side of the hole plus 3 pixels, so the scan can run past the hole's edge
    // into the material. Bounds of 41 to 79 on both axes give centre 60 and outer radius 22.
    const int outer = std::max(hole.maxY - hole.minY, hole.maxX - hole.minX) / 2 + 3;

    imaging::EdgePoint points[kRays];
    // Gives every entry a defined value, so a ray the scan leaves unwritten is not read
    // uninitialised.
    std::fill(points, points + kRays, imaging::kMissingEdgePoint);
    float circle[3] = {0.0f, 0.0f, 0.0f};
    if (!imaging::findCircleBasic(window, kWindow, kWindow, kWindow, cx, cy, outer, 1, -180.0f,
                                  180.0f, true, 1, 30, kRays, 2, 0, circle, points))
        return kNoRing;
    const float* pointList = reinterpret_cast<const float*>(points);
    const int valid = countValidPoints(pointList, kRays);
    if (valid < kMinValidPoints) return kNoRing;
    int removals = 0;
    imaging::truncToInt(valid * 0.25, removals);
    if (!(imaging::circleFitResidual(pointList, kRays, removals) < kMaxResidual)) return kNoRing;

    int hx = 0, hy = 0;
    // Both coordinates are converted into locals first, so a failure on either one leaves both
    // outputs untouched.
    if (!imaging::truncToInt(circle[0], hx) || !imaging::truncToInt(circle[1], hy)) return kNoRing;
    *holeX = hx;
    *holeY = hy;
    return kind;
}

}  // namespace tarvik
