#include "inspection/inspect/checks/clearance_check.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "base/numeric.h"
#include "imaging/seed_fill.h"
#include "imaging/thinning.h"
#include "inspection/inspect/windows/geometry.h"
#include "inspection/inspect/windows/skeleton_tools.h"

namespace tarvik {

namespace {

using imaging::pixelOffset;
using imaging::truncToInt;

constexpr uint8_t kFirstPieceMark = 128;
constexpr int kMaxCadHalfWidth = 25;
constexpr float kMaxPointShift = 10.0f;
constexpr double kClearancePi = 3.14159;
constexpr float kFarthestSquaredDistance = 2147483648.0f;  // 2^31
// A gap difference this small is measuring noise, not a loss of clearance.
constexpr int kGapSlack = 2;
constexpr int kMinCadGap = 4;

struct SkeletonPixel {
    int x = -1, y = -1;
    int value = 0;  // 0 when none was found
};

// The set pixel of the window-sized skeleton nearest (x, y) by squared
// distance, the first in column-major order among equally near ones. With a
// `piece` window, pixels where it holds the first-piece mark are passed over.
SkeletonPixel nearestSkeletonPixel(const uint8_t* skeleton, int x, int y, const uint8_t* piece) {
    SkeletonPixel best;
    float bestDistance = kFarthestSquaredDistance;
    for (int px = 0; px < kWindowSide; ++px) {
        const float dx = static_cast<float>(px - x);
        const float dx2 = dx * dx;
        // No pixel of this column, nor of any column farther right, can be
        // strictly nearer than the best one.
        if (dx2 >= bestDistance) {
            if (px > x) break;
            continue;
        }
        for (int py = 0; py < kWindowSide; ++py) {
            const ptrdiff_t at = pixelOffset(px, py, kWindowSide);
            if (skeleton[at] == 0) continue;
            if (piece != nullptr && piece[at] == kFirstPieceMark) continue;
            const float dy = static_cast<float>(py - y);
            const float distance = dx2 + dy * dy;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = {px, py, skeleton[at]};
            }
        }
    }
    return best;
}

void makeHalfWidthSkeleton(uint8_t* plane, const uint8_t* window) {
    std::memcpy(plane, window, kWindowBytes);
    imaging::thinBinaryGray8(plane, kWindowSide, kWindowSide, kWindowSide);
    weightObliqueEdges(plane, kWindowSide, kWindowSide, kWindowSide);
}

int64_t squaredDistance(int x0, int y0, int x1, int y1) {
    const int64_t dx = x0 - x1, dy = y0 - y1;
    return dx * dx + dy * dy;
}

// Angle of the direction (dx, dy) to the nearest image axis, 0 to 45 degrees.
float foldedAngle(int dx, int dy) {
    float a = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) /
                                 kClearancePi * 180.0);
    while (a < 0.0f) a += 90.0f;
    while (a > 90.0f) a -= 90.0f;
    if (a > 45.0f) a = 90.0f - a;
    return a;
}

// A gap between two skeleton points less the half-widths at its ends, each
// seen along the gap's direction (c = its cosine to the nearest axis) and
// truncated. Returns false only for values no window can produce.
bool gapBetween(int64_t squaredLength, int halfWidthA, int halfWidthB, float c, int& gap) {
    int a = 0, b = 0;
    if (!truncToInt(static_cast<float>(halfWidthA) * c, a) ||
        !truncToInt(static_cast<float>(halfWidthB) * c, b))
        return false;
    return truncToInt(std::sqrt(static_cast<double>(squaredLength)) - a - b, gap);
}

}  // namespace

int checkLineClearance(int16_t* stack, uint8_t* plane, uint8_t* cadWindow, uint8_t* imageWindow,
                       const InspectParams& params, float* score, const float* widthTable,
                       int widthCount) {
    constexpr int n = kWindowSide;

    // The CAD conductor at the centre and the skeleton point nearest it on
    // any other CAD piece.
    makeHalfWidthSkeleton(plane, cadWindow);
    const SkeletonPixel p1 = nearestSkeletonPixel(plane, kWindowCentre, kWindowCentre, nullptr);
    if (p1.value == 0) return 0;
    imaging::seedFillGray8(stack, cadWindow, n, n, n, p1.x, p1.y, kFirstPieceMark, nullptr);
    const SkeletonPixel p2 = nearestSkeletonPixel(plane, p1.x, p1.y, cadWindow);
    if (p2.value == 0 || p1.value > kMaxCadHalfWidth || p2.value > kMaxCadHalfWidth) return 0;

    // The same two conductors in the image.
    makeHalfWidthSkeleton(plane, imageWindow);
    int q1x = -1, q1y = -1;
    int g1 = 0;
    if (!truncToInt(nearestHalfWidth(plane, n, p1.x, p1.y, &q1x, &q1y), g1) || q1x < 0) return 0;
    imaging::seedFillGray8(stack, imageWindow, n, n, n, q1x, q1y, kFirstPieceMark, nullptr);
    const SkeletonPixel q2 = nearestSkeletonPixel(plane, p2.x, p2.y, imageWindow);
    const int g2 = q2.value;
    if (g1 == 0 || g2 == 0) return 0;
    if (std::sqrt(static_cast<float>(squaredDistance(p1.x, p1.y, q1x, q1y))) > kMaxPointShift ||
        std::sqrt(static_cast<float>(squaredDistance(p2.x, p2.y, q2.x, q2.y))) > kMaxPointShift)
        return 0;

    const float a = foldedAngle(p1.x - p2.x, p1.y - p2.y);
    const float c =
        static_cast<float>(std::cos(static_cast<double>(a / 180.0f) * kClearancePi));
    int gapImage = 0, gapCad = 0, cadHalfWidth = 0;
    if (!gapBetween(squaredDistance(q1x, q1y, q2.x, q2.y), g1, g2, c, gapImage) ||
        !gapBetween(squaredDistance(p1.x, p1.y, p2.x, p2.y), p1.value, p2.value, c, gapCad) ||
        !truncToInt(static_cast<float>(p1.value) * c, cadHalfWidth))
        return 0;

    float threshold = params[InspectParam::kClearanceNarrowing];
    const WidthTable table{widthTable, widthCount};
    if (const float* entry = table.lookUp(static_cast<float>(2 * cadHalfWidth)))
        threshold = widthEntryValue(entry, InspectParam::kClearanceNarrowing);

    if (gapImage < 1 || gapCad < 1) return 0;
    // The slack shrinks the difference toward 0 and never past it, so a gap
    // the image shows 1 pixel wider is no loss.
    int loss = gapCad - gapImage;
    if (loss > 0) {
        loss = std::max(loss - kGapSlack, 0);
    } else if (loss < 0) {
        loss = std::min(loss + kGapSlack, 0);
    }
    if (gapCad < kMinCadGap) return 0;
    const float ratio = static_cast<float>(loss) / static_cast<float>(gapCad);
    if (!(ratio > threshold)) return 0;
    *score = ratio;
    return kFlawClearanceNarrowed;
}

}  // namespace tarvik
