#include "inspection/cad_correction/pad_correction.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "base/numeric.h"
#include "imaging/edge_point.h"
#include "imaging/finders.h"
#include "imaging/fit_residuals.h"
#include "imaging/seed_fill.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

constexpr int kRays = 30;
constexpr int kMinValidRays = 16;
constexpr float kMaxCircleResidual = 1.0f;
constexpr int kResidualRemovals = 3;
constexpr uint8_t kVisited = 1;
// Bytes of a row looked at together for pad codes.
constexpr int kStretch = 64;

// Whether any of the n bytes is a pad code, looked at all together.
bool holdsPadCode(const uint8_t* bytes, int n) {
    uint8_t any = 0;
    for (int i = 0; i < n; ++i)
        any |= uint8_t((bytes[i] == kCadRectangularPad) | (bytes[i] == kCadCircularPad));
    return any != 0;
}

struct CadImage {
    uint8_t* data;
    int width, stride, height;

    uint8_t& at(int x, int y) { return data[imaging::pixelOffset(x, y, stride)]; }
};

void boxFill(CadImage& cad, const imaging::RegionBounds& box, uint8_t code) {
    for (int y = box.minY; y <= box.maxY; ++y) {
        // A row pointer of its own and a select, so that the row vectorises.
        uint8_t* row = cad.data + imaging::pixelOffset(0, y, cad.stride);
        for (int x = box.minX; x <= box.maxX; ++x) row[x] = row[x] == kCadLine ? code : row[x];
    }
}

// The first offset t in -r..r at which centre + t (in float) truncates to a
// non-negative index; r + 1 when there is none. The sum grows with t, so the
// negative indices, which the fill skips, form a prefix that need not be
// walked one by one.
int64_t firstNonNegative(float centre, int r) {
    int64_t lo = -static_cast<int64_t>(r), hi = static_cast<int64_t>(r) + 1;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (centre + static_cast<float>(mid) > -1.0f)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Line pixels strictly inside the circle become round pad. Rows and columns
// are the truncated float sums of centre and offset; past the image's far
// side they end the row or the fill.
void circleFill(CadImage& cad, float cx, float cy, int r) {
    const int64_t r2 = static_cast<int64_t>(r) * r;
    const int64_t firstDx = firstNonNegative(cx, r);
    for (int64_t dy = firstNonNegative(cy, r); dy <= r; ++dy) {
        int row;
        if (!imaging::truncToInt(cy + static_cast<float>(dy), row) || row >= cad.height) break;
        if (row < 0) continue;
        for (int64_t dx = firstDx; dx <= r; ++dx) {
            int col;
            if (!imaging::truncToInt(cx + static_cast<float>(dx), col) || col >= cad.width) break;
            if (col < 0) continue;
            if (dx * dx + dy * dy < r2 && cad.at(col, row) == kCadLine)
                cad.at(col, row) = kCadCircularPad;
        }
    }
}

// Confirms a round pad's outline with the caliper circle finder on the CAD
// as earlier pads left it and, when it is a clean circle, fills it.
bool fillRoundPad(CadImage& cad, const imaging::RegionBounds& box) {
    const int cx = (box.minX + box.maxX) / 2;
    const int cy = (box.minY + box.maxY) / 2;
    const int outer = std::max((box.maxX - box.minX) / 2 + 3, (box.maxY - box.minY) / 2 + 3);

    // Fresh points for every pad: a finder that does not scan leaves them
    // as they were.
    imaging::EdgePoint points[kRays];
    std::fill(points, points + kRays, imaging::kMissingEdgePoint);
    float circle[3] = {0.0f, 0.0f, 0.0f};
    // A circle the finder did not write is no confirmation.
    if (!imaging::findCircleBasic(cad.data, cad.width, cad.stride, cad.height, cx, cy, outer, 1,
                                  -180.0f, 180.0f, false, 1, 100, kRays, 3, 0, circle, points))
        return false;

    // x > -1 is "truncates to 0 or more" without converting far-off values.
    const auto valid = std::count_if(points, points + kRays, [](const imaging::EdgePoint& p) {
        return p.x > -1.0f && p.y > -1.0f;
    });
    if (valid < kMinValidRays) return false;
    const float residual = imaging::circleFitResidual(reinterpret_cast<const float*>(points), kRays,
                                                      kResidualRemovals);
    if (!(residual <= kMaxCircleResidual)) return false;

    int r;
    if (!imaging::truncToInt(circle[2], r)) return false;
    circleFill(cad, circle[0], circle[1], r);
    return true;
}

}  // namespace

void correctPadAreas(uint8_t* cad, int width, int stride, int height) {
    // Pads are found in a copy, marked there as visited, so that later pads
    // keep the shapes they had on entry while the CAD itself changes.
    std::vector<uint8_t> blobs(cad, cad + imaging::imageBytes(stride, height));
    // The fills write their stack before they read it: no need to clear it.
    const auto stack = std::make_unique_for_overwrite<int16_t[]>(2 * static_cast<size_t>(width) *
                                                                 static_cast<size_t>(height));
    CadImage image{cad, width, stride, height};

    for (int y = 0; y < height; ++y) {
        const uint8_t* row = blobs.data() + imaging::pixelOffset(0, y, stride);
        for (int x = 0; x < width;) {
            // Fills only ever take pad codes away, so a stretch without one
            // when the scan reaches it holds none to start a pad.
            const int stretchEnd = std::min(width, x + kStretch);
            if (!holdsPadCode(row + x, stretchEnd - x)) {
                x = stretchEnd;
                continue;
            }
            for (; x < stretchEnd; ++x) {
                const uint8_t code = row[x];
                if (code != kCadRectangularPad && code != kCadCircularPad) continue;
                imaging::RegionBounds box;
                if (imaging::seedFillGray8(stack.get(), blobs.data(), width, stride, height, x, y,
                                           kVisited, &box) == 0)
                    continue;
                if (code == kCadCircularPad && fillRoundPad(image, box)) continue;
                boxFill(image, box, code);
            }
        }
    }
}

}  // namespace tarvik
