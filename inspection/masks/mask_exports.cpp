// Exports of the polygon masks and the region clearing.
#include "tarvik.h"

#include <cstddef>
#include <cstdint>

#include "base/guarded_call.h"
#include "base/numeric.h"
#include "imaging/seed_fill.h"
#include "inspection/masks/polygon_mask.h"
#include "inspection/masks/region_clearing.h"

namespace {

// Vertices beyond this many cannot be held by any array of the address space.
constexpr int64_t kMostVertices = PTRDIFF_MAX / (2 * sizeof(int32_t));

// A polygon set whose counts are all non-negative, whose arrays are present
// where the counts say they are read, and whose vertices could fit an array.
bool usablePolygonSet(const int32_t* pts, const int32_t* counts, int n) {
    if (n < 0) return false;
    if (n == 0) return true;
    if (counts == nullptr) return false;
    int64_t total = 0;
    for (int i = 0; i < n; ++i) {
        if (counts[i] < 0) return false;
        total += counts[i];
        if (total > kMostVertices) return false;
    }
    return total == 0 || pts != nullptr;
}

}  // namespace

extern "C" TARVIK_API void getMaskGray(const void* reserved1, const void* reserved2,
                                       const int32_t* ptsA, const int32_t* countsA, int nA,
                                       const int32_t* ptsB, const int32_t* countsB, int nB,
                                       uint8_t* img, int width, int stride, int height, float tx,
                                       float ty, float angleDeg) {
    (void)reserved1;
    (void)reserved2;
    imaging::guardedCall([&] {
        if (!imaging::isUsableImage(img, width, stride, height)) return;
        if (!usablePolygonSet(ptsA, countsA, nA) || !usablePolygonSet(ptsB, countsB, nB)) return;
        // The mask's fills hold coordinates as int16.
        if (width / 3 > imaging::kMaxInt16Coordinate || height / 3 > imaging::kMaxInt16Coordinate)
            return;
        tarvik::getMaskGray({ptsA, countsA, nA}, {ptsB, countsB, nB}, img, width, stride, height,
                            tx, ty, angleDeg);
    });
}

extern "C" TARVIK_API void ZeroOutboundGray(uint8_t* img, int width, int stride, int height,
                                            int cx, int cy, int rectW, int rectH, float angleDeg,
                                            int roiX, int roiY, int roiW, int roiH) {
    imaging::guardedCall([&] {
        if (!imaging::isUsableImage(img, width, stride, height)) return;
        // The fill holds coordinates as int16.
        if (width > imaging::kMaxInt16Coordinate || height > imaging::kMaxInt16Coordinate) return;
        tarvik::ZeroOutboundGray(img, width, stride, height, cx, cy, rectW, rectH, angleDeg, roiX,
                                 roiY, roiW, roiH);
    });
}
