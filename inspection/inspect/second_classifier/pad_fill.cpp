/*
 * Paints pads solid in three passes over one plane: floods from the corners set the outer
 * background to 1, the 3x3 painting skips every pixel holding 1, and a last sweep turns 1 back to
 * 0. The floods must come first, or the painting would thicken the pads into the outer background.
 */
#include "inspection/inspect/second_classifier/pad_fill.h"

#include <cstddef>

#include "base/numeric.h"
#include "imaging/seed_fill.h"
#include "inspection/inspect/windows/geometry.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

constexpr int kSide = kPlaneSide;
constexpr uint8_t kCornerBackground = 1;

}  // namespace

bool isPadCode(uint8_t code) { return code != kCadEmpty && code != kCadLine; }

bool fillPads(uint8_t* plane, const uint8_t* cadCodes) {
    constexpr int last = kSide - 1;
    const int corners[4][2] = {{0, 0}, {last, 0}, {last, last}, {0, last}};
    for (const auto& corner : corners) {
        // A corner already reached by an earlier flood holds 1 and is not seeded again.
        if (plane[imaging::pixelOffset(corner[0], corner[1], kSide)] == 0)
            imaging::seedFillGray8Large(plane, kSide, kSide, kSide, corner[0], corner[1],
                                        kCornerBackground);
    }

    // Painting 255 around pad pixels while sparing the corner background
    // gives the same plane in any visiting order, so rows run outer here.
    bool painted = false;
    // Staying one pixel inside the plane keeps each 3x3 block within it, so the painting needs no
    // bounds checks.
    for (int y = 1; y < last; ++y) {
        for (int x = 1; x < last; ++x) {
            if (!isPadCode(cadCodeUnderPlanePixel(cadCodes, x, y))) continue;
            painted = true;
            for (int j = y - 1; j <= y + 1; ++j) {
                uint8_t* row = plane + imaging::pixelOffset(0, j, kSide);
                for (int i = x - 1; i <= x + 1; ++i)
                    if (row[i] != kCornerBackground) row[i] = 255;
            }
        }
    }

    const size_t bytes = imaging::imageBytes(kSide, kSide);
    for (size_t i = 0; i < bytes; ++i)
        if (plane[i] == kCornerBackground) plane[i] = 0;
    return painted;
}

}  // namespace tarvik
