/*
 * Walks the host's hole list and looks, for each hole it can place in both pictures, at what the
 * test image shows under the CAD's drilled pixels. The hole's corner is found in the CAD first,
 * then moved into the image by the call's origin and the tile offset. Holes that fail a range
 * check are passed over without a report.
 */
#include "inspection/inspect/checks/drilled_hole_check.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "imaging/crops.h"
#include "inspection/inspect/checks/ring_hole_check.h"
#include "inspection/inspect/windows/geometry.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

constexpr int kHoleKindSkipped = 11;
constexpr int64_t kLargestSide = kWindowSide;

// The tile grid has indices 0..4 each way, so positions past the last cell use the edge tile: 530
// / 100 gives 5, which becomes 4.
int64_t clampTile(int64_t k) { return k < 0 ? 0 : k > 4 ? 4 : k; }

bool fitsInt32(int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

}  // namespace

void checkDrilledHoles(const InspectContext& context, ReportList& reports) {
    const InspectCall& call = context.call;
    const InspectSettings& settings = context.settings;
    uint8_t* cadWindow = context.memory.cadWindow();
    uint8_t* imageWindow = context.memory.imageWindow();

    for (int k = 0; k < call.holeCount; ++k) {
        const HoleRecord& hole = call.holes[k];
        // Ring holes are left to the ring-hole check.
        if (hole.kind == kHoleKindSkipped || hole.kind == kRingHoleKind) continue;
        // All in 64 bits: the list's positions and radii come from the host.
        const int64_t hx = int64_t(hole.x) - settings.holeOriginX;
        const int64_t hy = int64_t(hole.y) - settings.holeOriginY;
        const int64_t r = hole.r;
        const int64_t wx = hx - r, wy = hy - r;
        if (wx < 0 || wx > call.cadWidth || wy < 0 || wy > call.cadHeight) continue;
        // The windows hold at most 120x120 pixels. Radius 20 gives side 41; radius 70 would give
        // 141 and is cut to 120, measured from the same corner.
        const int64_t side = 2 * r + 1 < kLargestSide ? 2 * r + 1 : kLargestSide;
        if (side < 1) continue;  // a window without pixels holds no 154

        int64_t ix = wx - call.originX, iy = wy - call.originY;
        if (call.tileOffsets != nullptr) {
            // A cell of size 0 (test image under 5 pixels) has only tile 0.
            const int64_t column = settings.cellWidth > 0 ? clampTile(ix / settings.cellWidth) : 0;
            const int64_t row = settings.cellHeight > 0 ? clampTile(iy / settings.cellHeight) : 0;
            // Tiles are stored row by row, five to a row: row 3, column 2 is entry 17.
            const TileOffset& offset = call.tileOffsets->tiles[row * 5 + column];
            ix -= offset.dx;
            iy -= offset.dy;
        }
        if (ix < 0 || ix + side >= call.imgWidth || iy < 0 || iy + side >= call.imgHeight) continue;
        // The corners are bounded by the checks above, but the centres are not: the side is capped
        // while r may be huge, so ix + r can still exceed the report's 32-bit fields.
        if (!fitsInt32(hx) || !fitsInt32(hy) || !fitsInt32(ix + r) || !fitsInt32(iy + r)) continue;

        const int n = static_cast<int>(side);
        // Both windows are packed with stride n, and clearing them removes what the previous hole
        // left.
        std::memset(cadWindow, 0, size_t(n) * size_t(n));
        std::memset(imageWindow, 0, size_t(n) * size_t(n));
        imaging::cropGray(call.cad, call.cadWidth, call.cadStride, call.cadHeight, cadWindow, n, n,
                          n, static_cast<int>(wx), static_cast<int>(wy));
        imaging::cropGray(call.img, call.imgWidth, call.imgStride, call.imgHeight, imageWindow, n,
                          n, n, static_cast<int>(ix), static_cast<int>(iy));

        int drilledHolePixels = 0, zeroCount = 0;
        for (int i = 0; i < n * n; ++i) {
            if (cadWindow[i] != kCadDrilledHole) continue;
            ++drilledHolePixels;
            zeroCount += imageWindow[i] == 0;
        }
        // The quarter is rounded down: with 100 drilled pixels, 24 zeros give a report and 25 do
        // not. With fewer than 4 drilled pixels the limit is 0, so nothing is reported.
        if (!(zeroCount < drilledHolePixels / 4)) continue;
        if (!reports.hasRoom()) return;
        reports.append(FlawReport{kFlawDrilledHoleMissing, 0, int32_t(hx), int32_t(hy),
                                  int32_t(ix + r), int32_t(iy + r), 0});
    }
}

}  // namespace tarvik
