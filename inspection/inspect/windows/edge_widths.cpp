#include "inspection/inspect/windows/edge_widths.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/numeric.h"
#include "imaging/seed_fill.h"
#include "inspection/inspect/windows/geometry.h"

namespace tarvik {

namespace {

using imaging::RegionBounds;

constexpr uint8_t kExtra = 255;
constexpr uint8_t kExtraMarked = 254;
constexpr uint8_t kMissing = 128;
constexpr uint8_t kMissingMarked = 127;
constexpr int kCentreReach = 20;
constexpr int kEdgeGrowth = 3;
constexpr float kRegionFound = 0.1f;

// Only regions whose fills reached into the central square are kept: each is
// marked, the largest of each kind remembered by its pixel count.
void markCentreRegions(int16_t* stack, uint8_t* diff, int n, float* countExtra,
                       RegionBounds& boxExtra, float* countMissing, RegionBounds& boxMissing) {
    const int c = n / 2;
    const int lo = std::max(c - kCentreReach, 0), hi = std::min(c + kCentreReach, n - 1);
    for (int y = lo; y <= hi; ++y) {
        for (int x = lo; x <= hi; ++x) {
            const uint8_t v = diff[imaging::pixelOffset(x, y, n)];
            if (v != kExtra && v != kMissing) continue;
            RegionBounds box{};
            const bool extra = v == kExtra;
            const int count = imaging::seedFillGray8(stack, diff, n, n, n, x, y,
                                                     extra ? kExtraMarked : kMissingMarked, &box);
            float& best = extra ? *countExtra : *countMissing;
            if (static_cast<float>(count) > best) {
                best = static_cast<float>(count);
                (extra ? boxExtra : boxMissing) = box;
            }
        }
    }
}

// Marked pixels of the box (kept one pixel inside the plane) that touch a
// 0 4-neighbour become outline pixels.
void markOutline(uint8_t* diff, int n, const RegionBounds& box, uint8_t marked, uint8_t outline) {
    const int y0 = std::max(box.minY, 1), y1 = std::min(box.maxY, n - 2);
    const int x0 = std::max(box.minX, 1), x1 = std::min(box.maxX, n - 2);
    for (int y = y0; y <= y1; ++y) {
        uint8_t* row = diff + imaging::pixelOffset(0, y, n);
        for (int x = x0; x <= x1; ++x) {
            if (row[x] != marked) continue;
            if (row[x - n] == 0 || row[x + n] == 0 || row[x - 1] == 0 || row[x + 1] == 0)
                row[x] = outline;
        }
    }
}

RegionBounds unionBox(const RegionBounds& a, const RegionBounds& b) {
    return RegionBounds{std::max(a.maxY, b.maxY), std::min(a.minY, b.minY),
                        std::min(a.minX, b.minX), std::max(a.maxX, b.maxX)};
}

// The outline pixel of `value` within the box and the margins that lies
// farthest from its nearest edge point (the first of equal ones, row by
// row); returns that distance, or 0 when no such pixel has a distance above 0.
float farthestOutlinePixel(const uint8_t* diff, int n, const RegionBounds& box, int margin,
                           int bandX, int bandY, uint8_t value, const int32_t* edgePoints,
                           size_t edgeCount, int pos[2]) {
    if (edgeCount == 0) return 0.0f;
    const int64_t y0 = std::max<int64_t>(box.minY, int64_t{margin} + bandY);
    const int64_t y1 = std::min<int64_t>(box.maxY, int64_t{n} - margin - bandY);
    const int64_t x0 = std::max<int64_t>(box.minX, int64_t{margin} + bandX);
    const int64_t x1 = std::min<int64_t>(box.maxX, int64_t{n} - margin - bandX);
    int64_t best = 0;
    for (int64_t y = y0; y <= y1; ++y) {
        for (int64_t x = x0; x <= x1; ++x) {
            if (diff[y * n + x] != value) continue;
            int64_t nearest = INT64_MAX;
            for (size_t i = 0; i < edgeCount && nearest > best; ++i) {
                const int64_t dx = x - edgePoints[2 * i], dy = y - edgePoints[2 * i + 1];
                nearest = std::min(nearest, dx * dx + dy * dy);
            }
            // A pixel whose nearest edge is no farther than the best cannot win.
            if (nearest > best) {
                best = nearest;
                pos[0] = static_cast<int>(x);
                pos[1] = static_cast<int>(y);
            }
        }
    }
    return std::sqrt(static_cast<float>(best));
}

}  // namespace

void measureEdgeWidths(int16_t* stack, int32_t* edgePoints, uint8_t* diff, uint8_t* edges, int n,
                       int posExtra[2], float* widthExtra, int posMissing[2], float* widthMissing,
                       int bandX, int bandY) {
    *widthExtra = 0.0f;
    *widthMissing = 0.0f;
    posExtra[0] = posExtra[1] = -1;
    posMissing[0] = posMissing[1] = -1;
    if (n < 1) return;
    const size_t pixels = imaging::imageBytes(n, n);

    RegionBounds boxExtra{0, 0, 0, 0}, boxMissing{0, 0, 0, 0};
    markCentreRegions(stack, diff, n, widthExtra, boxExtra, widthMissing, boxMissing);
    for (size_t i = 0; i < pixels; ++i) {
        if (diff[i] == kExtra || diff[i] == kMissing) diff[i] = 0;
    }

    const bool hasExtra = *widthExtra > kRegionFound;
    const bool hasMissing = *widthMissing > kRegionFound;
    RegionBounds around{0, 9999, 9999, 0};
    if (hasExtra) {
        markOutline(diff, n, boxExtra, kExtraMarked, kExtra);
        around = boxExtra;
    }
    if (hasMissing) {
        markOutline(diff, n, boxMissing, kMissingMarked, kMissing);
        around = unionBox(around, boxMissing);
    }

    // Only edges near the two regions can be nearest to their outlines; they
    // are collected row by row.
    size_t k = 0;
    for (int y = 0; y < n; ++y) {
        const bool rowInside = y >= around.minY - kEdgeGrowth && y <= around.maxY + kEdgeGrowth;
        uint8_t* row = edges + imaging::pixelOffset(0, y, n);
        for (int x = 0; x < n; ++x) {
            if (!rowInside || x < around.minX - kEdgeGrowth || x > around.maxX + kEdgeGrowth) {
                row[x] = 0;
            } else if (row[x] != 0) {
                edgePoints[2 * k] = x;
                edgePoints[2 * k + 1] = y;
                ++k;
            }
        }
    }
    for (size_t i = 0; i < pixels; ++i) {
        if (diff[i] != kExtra && diff[i] != kMissing) diff[i] = 0;
    }

    const int margin = n > kWindowSide ? 20 : 10;
    if (hasExtra)
        *widthExtra = farthestOutlinePixel(diff, n, boxExtra, margin, bandX, bandY, kExtra,
                                           edgePoints, k, posExtra);
    if (hasMissing)
        *widthMissing = farthestOutlinePixel(diff, n, boxMissing, margin, bandX, bandY, kMissing,
                                             edgePoints, k, posMissing);
    if (!(*widthExtra > 0.0f)) posExtra[0] = posExtra[1] = -1;
    if (!(*widthMissing > 0.0f)) posMissing[0] = posMissing[1] = -1;
}

}  // namespace tarvik
