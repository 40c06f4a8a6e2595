#include "inspection/inspect/second_classifier/classifier.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

#include "base/numeric.h"
#include "imaging/box_blur.h"
#include "imaging/morphology.h"
#include "imaging/template_match.h"
#include "imaging/thinning.h"
#include "inspection/inspect/second_classifier/pad_fill.h"
#include "inspection/inspect/second_classifier/width_decisions.h"
#include "inspection/inspect/windows/geometry.h"
#include "inspection/inspect/windows/skeleton_tools.h"
#include "inspection/inspect/windows/window_edits.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

using imaging::pixelOffset;

constexpr int kSide = kPlaneSide;
constexpr int kLast = kSide - 1;
constexpr int kCentre = kPlaneCentre;
// growRegionGray8 on a whole plane needs three int16 per pixel.
constexpr size_t kFillStackEntries = 3 * kPlaneBytes;

// Centre-crossing test
constexpr int kCentreBandLow = 117, kCentreBandHigh = 123;
constexpr int kNearCentreSquared = 3 * 3;
constexpr int kThinBox = 3;
constexpr float kAxisTolerance = 15.0f;
constexpr float kDirectionPi = 3.14159f;

// Alignment
constexpr int kMaskCentreLow = 105, kMaskCentreHigh = 135;
constexpr int kMaskPadReach = 3;
constexpr int kMaskBandExtra = 20;
constexpr int kBlurRadius = 12;
constexpr int kScoreStep = 3;
constexpr float kClimbThreshold = 0.75f;
constexpr int kMaxClimbSteps = 119;
constexpr int kDifferenceLevel = 85;

void copyPlane(uint8_t* dst, const uint8_t* src) { std::memcpy(dst, src, kPlaneBytes); }

float distanceToCentre(int x, int y) {
    const int dx = x - kCentre, dy = y - kCentre;
    return std::sqrt(static_cast<float>(dx * dx + dy * dy));
}

}  // namespace

bool linePassesPlaneCentre(const uint8_t* skeleton) {
    int minRow = kSide, maxRow = -1, minCol = kSide, maxCol = -1;
    int bestD2 = INT_MAX, nearX = 0, nearY = 0;
    for (int x = 0; x < kSide; ++x) {
        for (int y = 0; y < kSide; ++y) {
            if (skeleton[pixelOffset(x, y, kSide)] == 0) continue;
            minRow = std::min(minRow, y);
            maxRow = std::max(maxRow, y);
            minCol = std::min(minCol, x);
            maxCol = std::max(maxCol, x);
            const int dx = x - kCentre, dy = y - kCentre;
            const int d2 = dx * dx + dy * dy;
            if (d2 < bestD2) {
                bestD2 = d2;
                nearX = x;
                nearY = y;
            }
        }
    }
    if (maxRow < 0) return true;

    const bool spansRows = minRow <= kCentreBandLow && maxRow >= kCentreBandHigh;
    const bool spansColumns = minCol <= kCentreBandLow && maxCol >= kCentreBandHigh;
    if (!spansRows && !spansColumns) return false;

    // a: the direction from the centre to the line, so a vertical line lies
    // near 0 degrees and a horizontal one near 90.
    float a = 0.0f;
    if (bestD2 <= kNearCentreSquared) {
        const int cx = std::clamp(nearX, 1, kLast - 1), cy = std::clamp(nearY, 1, kLast - 1);
        auto set = [&](int i, int j) { return skeleton[pixelOffset(cx + i, cy + j, kSide)] != 0; };
        if (set(-1, 0) && set(1, 0))
            a = 90.0f;
        else if (set(0, -1) && set(0, 1))
            a = 0.0f;
        else if (set(-1, -1) || set(1, 1))
            a = -45.0f;
        else
            a = 45.0f;
    } else {
        a = std::atan2(static_cast<float>(nearY - kCentre), static_cast<float>(nearX - kCentre)) /
            kDirectionPi * 180.0f;
        if (a > 90.0f)
            a -= 180.0f;
        else if (a < -90.0f)
            a += 180.0f;
    }

    auto rowHasPixel = [&](int y) {
        const uint8_t* row = skeleton + pixelOffset(0, y, kSide);
        return std::any_of(row, row + kSide, [](uint8_t v) { return v != 0; });
    };
    auto columnHasPixel = [&](int x) {
        for (int y = 0; y < kSide; ++y)
            if (skeleton[pixelOffset(x, y, kSide)] != 0) return true;
        return false;
    };
    if (maxCol - minCol < kThinBox) return rowHasPixel(kCentre);
    if (maxRow - minRow < kThinBox) return columnHasPixel(kCentre);
    if (std::fabs(a) < kAxisTolerance) return rowHasPixel(kCentre);
    if (std::fabs(std::fabs(a) - 90.0f) < kAxisTolerance) return columnHasPixel(kCentre);
    return true;
}

namespace {

// The samples the alignment scores: neither the centre, where the flaw is,
// nor the pads, nor the border bands.
void buildMatchMask(uint8_t* mask, const uint8_t* cadCodes, int bandX, int bandY) {
    std::memset(mask, 255, kPlaneBytes);
    for (int y = kMaskCentreLow; y <= kMaskCentreHigh; ++y)
        std::memset(mask + pixelOffset(kMaskCentreLow, y, kSide), 0,
                    size_t(kMaskCentreHigh - kMaskCentreLow + 1));
    for (int cy = 0; cy < kWindowSide; ++cy) {
        for (int cx = 0; cx < kWindowSide; ++cx) {
            if (!isPadCode(cadCodes[pixelOffset(cx, cy, kWindowSide)])) continue;
            const int x0 = std::max(2 * cx - kMaskPadReach, 0);
            const int x1 = std::min(2 * cx + kMaskPadReach, kLast);
            for (int y = std::max(2 * cy - kMaskPadReach, 0);
                 y <= std::min(2 * cy + kMaskPadReach, kLast); ++y)
                std::memset(mask + pixelOffset(x0, y, kSide), 0, size_t(x1 - x0 + 1));
        }
    }
    auto band = [](int b) {
        return static_cast<int>(std::min<int64_t>(int64_t{b} + kMaskBandExtra, kSide));
    };
    clearWindowBorder(mask, kSide, band(bandX), band(bandY));
}

float alignmentScore(const uint8_t* cad, const uint8_t* image, const uint8_t* mask, int x, int y,
                     bool skipOutside) {
    return imaging::matchTemplateScoreRotated(cad, kSide, kSide, kSide, image, kSide, kSide, kSide,
                                              static_cast<float>(x), static_cast<float>(y),
                                              kScoreStep, mask, 0.0f, skipOutside, true);
}

struct ClimbStep {
    float score;
    int x, y;
};

// The best of the centres one pixel below, above, left and right of (x, y)
// and (x, y) itself, in that order; the first of equal scores wins.
ClimbStep bestNeighbouringCentre(const uint8_t* cad, const uint8_t* image, const uint8_t* mask,
                                 int x, int y) {
    const int centres[5][2] = {{x, y + 1}, {x, y - 1}, {x - 1, y}, {x + 1, y}, {x, y}};
    ClimbStep best{0.0f, x, y};
    for (int i = 0; i < 5; ++i) {
        const float s = alignmentScore(cad, image, mask, centres[i][0], centres[i][1], true);
        if (i == 0 || s > best.score) best = {s, centres[i][0], centres[i][1]};
    }
    return best;
}

// A climb's best score, the layers at which it was reached and the
// displacement of the CAD plane relative to the image plane there.
struct Climb {
    float best;
    int layers = 0;
    int dx = 0, dy = 0;
};

// Grows the CAD by one more layer per step while the score improves. The
// image work plane holds the blurred image throughout.
Climb climbByGrowing(const SecondClassifierPlanes& planes, const uint8_t* mask, float s0) {
    Climb climb{s0};
    int x = kCentre, y = kCentre;
    for (int k = 1; k <= kMaxClimbSteps; ++k) {
        copyPlane(planes.cadWork, planes.cadPlane);
        imaging::growRegionGray8(planes.fillStack, planes.cadWork, kSide, kSide, kSide, k, -1);
        imaging::boxBlurGray(planes.cadWork, kSide, kSide, kSide, kBlurRadius);
        const ClimbStep step = bestNeighbouringCentre(planes.cadWork, planes.imageWork, mask, x, y);
        if (!(step.score > climb.best)) break;
        climb.best = step.score;
        climb.layers = k;
        x = step.x;
        y = step.y;
    }
    climb.dx = x - kCentre;
    climb.dy = y - kCentre;
    return climb;
}

// The least distance of a set pixel of the plane to its border; -1 on an
// empty plane.
int borderDistanceOfSetPixels(const uint8_t* plane) {
    int b = -1;
    for (int y = 0; y < kSide; ++y) {
        const uint8_t* row = plane + pixelOffset(0, y, kSide);
        for (int x = 0; x < kSide; ++x) {
            if (row[x] == 0) continue;
            const int d = std::min({x, kLast - x, y, kLast - y});
            if (b < 0 || d < b) b = d;
        }
    }
    return b;
}

// The image loses the border band that peeling p layers takes off a CAD
// whose material starts b pixels inside the border, at the climb's present
// displacement.
void clearPeeledBorder(uint8_t* image, int b, int p, int dx, int dy) {
    for (int t = -std::abs(dy); t <= p - 1; ++t) {
        for (const int row : {b + t - dy, kLast - b - t - dy})
            if (row >= 0 && row <= kLast) std::memset(image + pixelOffset(0, row, kSide), 0, kSide);
    }
    for (int t = -std::abs(dx); t <= p - 1; ++t) {
        for (const int col : {b + t - dx, kLast - b - t - dx}) {
            if (col < 0 || col > kLast) continue;
            for (int y = 0; y < kSide; ++y) image[pixelOffset(col, y, kSide)] = 0;
        }
    }
}

// Peels the CAD by one more layer per step while the score improves; the
// image loses the matching border band. An empty CAD takes no band off.
Climb climbByPeeling(const SecondClassifierPlanes& planes, const uint8_t* mask, float s0) {
    const int b = borderDistanceOfSetPixels(planes.cadPlane);
    Climb climb{s0};
    int x = kCentre, y = kCentre;
    for (int p = 1; p <= kMaxClimbSteps; ++p) {
        copyPlane(planes.cadWork, planes.cadPlane);
        imaging::peelRegionGray8(planes.fillStack, planes.cadWork, kSide, kSide, kSide, p);
        copyPlane(planes.imageWork, planes.imagePlane);
        if (b >= 0) clearPeeledBorder(planes.imageWork, b, p, x - kCentre, y - kCentre);
        imaging::boxBlurGray(planes.cadWork, kSide, kSide, kSide, kBlurRadius);
        imaging::boxBlurGray(planes.imageWork, kSide, kSide, kSide, kBlurRadius);
        const ClimbStep step = bestNeighbouringCentre(planes.cadWork, planes.imageWork, mask, x, y);
        if (!(step.score > climb.best)) break;
        climb.best = step.score;
        climb.layers = p;
        x = step.x;
        y = step.y;
    }
    climb.dx = x - kCentre;
    climb.dy = y - kCentre;
    return climb;
}

// Moves the alignment by the one of nine small offsets that leaves the
// fewest differing pixels in the comparison band (the first of equal counts).
void refineAlignment(const uint8_t* cad, const uint8_t* image, int bandX, int bandY,
                     SecondClassifierAlignment& a) {
    constexpr int offsets[9][2] = {{0, 0}, {2, 0}, {1, 0},  {-2, 0}, {-1, 0},
                                   {0, 1}, {0, 2}, {0, -1}, {0, -2}};
    const ComparisonBand band = comparisonBand(a, bandX, bandY);
    const int64_t y0 = std::max<int64_t>(band.firstRow, 0);
    const int64_t y1 = std::min<int64_t>(band.lastRow, kLast);
    const int64_t x0 = std::max<int64_t>(band.firstColumn, 0);
    const int64_t x1 = std::min<int64_t>(band.lastColumn, kLast);
    int64_t bestCount = -1;
    int bestOx = 0, bestOy = 0;
    for (const auto& o : offsets) {
        const int64_t sx = int64_t{a.dx} + o[0], sy = int64_t{a.dy} + o[1];
        // Only the columns and rows whose CAD pixel lies inside the plane count.
        const int64_t xa = std::max(x0, -sx), xb = std::min(x1, kLast - sx);
        const int64_t ya = std::max(y0, -sy), yb = std::min(y1, kLast - sy);
        int64_t count = 0;
        for (int64_t y = ya; y <= yb; ++y) {
            const uint8_t* imageRow = image + y * kSide;
            const uint8_t* cadRow = cad + (y + sy) * kSide + sx;
            for (int64_t x = xa; x <= xb; ++x)
                if (std::abs(int{imageRow[x]} - int{cadRow[x]}) > kDifferenceLevel) ++count;
        }
        if (bestCount < 0 || count < bestCount) {
            bestCount = count;
            bestOx = o[0];
            bestOy = o[1];
        }
    }
    a.dx += bestOx;
    a.dy += bestOy;
}

}  // namespace

int secondClassifierCode(uint8_t* scratch, int32_t* edgePoints, const uint8_t* cadCodes,
                         uint8_t* cadPlane, const uint8_t* imagePlane, uint8_t* cadWork,
                         uint8_t* imageWork, const InspectParams& params, int bandX, int bandY,
                         float* score, const float* widthTable, int widthCount,
                         float widthTolerance, int* offsetX, int* offsetY, int thinCadLimit,
                         int thinImageLimit) {
    std::unique_ptr<int16_t[]> fillStack(new int16_t[kFillStackEntries]);
    const SecondClassifierPlanes planes{cadCodes, cadPlane, imagePlane,
                                        cadWork, imageWork, scratch,
                                        scratch + kPlaneBytes, fillStack.get(), edgePoints};
    const SecondClassifierLimits limits{params, WidthTable{widthTable, widthCount}, thinCadLimit,
                                        thinImageLimit};

    // The CAD's half-width skeleton, pads filled solid.
    const bool painted = fillPads(cadWork, cadCodes);
    imaging::thinBinaryGray8(cadWork, kSide, kSide, kSide);
    weightObliqueEdges(cadWork, kSide, kSide, kSide);

    int px = -1, py = -1;
    nearestHalfWidth(cadWork, kSide, kCentre, kCentre, &px, &py);
    const float widthFactor =
        isSkeletonBentNear(cadWork, kSide, px, py) ? 1.0f + widthTolerance : 1.0f;

    // Prune the spur nearest the centre, unless that moves the line's nearest
    // point away from the centre by more than its half-width.
    uint8_t* undo = scratch;
    copyPlane(undo, cadWork);
    int spurCount = 0;
    pruneCentreSpurs(cadWork, &spurCount);
    int qx = -1, qy = -1;
    float hw = nearestHalfWidth(cadWork, kSide, kCentre, kCentre, &qx, &qy);
    if (distanceToCentre(qx, qy) > distanceToCentre(px, py) + hw) {
        ++spurCount;
        copyPlane(cadWork, undo);
        hw = nearestHalfWidth(cadWork, kSide, kCentre, kCentre, &qx, &qy);
    }

    if (painted) {
        for (int y = 1; y < kLast; ++y)
            for (int x = 1; x < kLast; ++x)
                if (isPadCode(cadCodeUnderPlanePixel(cadCodes, x, y)))
                    cadWork[pixelOffset(x, y, kSide)] = 0;
    }
    copyPlane(planes.cadLineSkeleton, cadWork);
    spurCount = std::max(spurCount, 2);

    if (!linePassesPlaneCentre(cadWork)) return 0;

    // Coarse-to-fine alignment of the CAD on the image.
    uint8_t* mask = scratch;
    buildMatchMask(mask, cadCodes, bandX, bandY);
    copyPlane(cadWork, cadPlane);
    imaging::boxBlurGray(imageWork, kSide, kSide, kSide, kBlurRadius);
    imaging::boxBlurGray(cadWork, kSide, kSide, kSide, kBlurRadius);
    const float s0 = alignmentScore(cadWork, imageWork, mask, kCentre, kCentre, false);
    Climb grown{s0}, peeled{s0};
    if (s0 > kClimbThreshold) {
        grown = climbByGrowing(planes, mask, s0);
        peeled = climbByPeeling(planes, mask, s0);
    }

    const PendingWidthCode pending =
        compareLineHalfWidths(planes, limits, hw, qx, qy, spurCount, widthFactor);

    copyPlane(cadWork, cadPlane);
    copyPlane(imageWork, imagePlane);
    SecondClassifierAlignment alignment;
    bool moved = false;
    if (grown.best > peeled.best) {
        if (grown.layers > 0)
            imaging::growRegionGray8(planes.fillStack, cadWork, kSide, kSide, kSide, grown.layers,
                                     -1);
        alignment = {grown.dx, grown.dy, 0};
        moved = grown.layers > 0;
    } else {
        if (peeled.layers > 0)
            imaging::peelRegionGray8(planes.fillStack, cadWork, kSide, kSide, kSide, peeled.layers);
        alignment = {peeled.dx, peeled.dy, peeled.layers};
        moved = peeled.layers > 0;
    }
    if (moved) refineAlignment(cadWork, imageWork, bandX, bandY, alignment);

    return decideEdges(planes, limits, alignment, bandX, bandY, spurCount, widthFactor, pending,
                       score, offsetX, offsetY);
}

}  // namespace tarvik
