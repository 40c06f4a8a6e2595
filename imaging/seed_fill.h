// Seed fills: the region primitive of the inspection. A fill replaces the
// 4-connected region of pixels that hold the seed's value with a new value
// and reports how many pixels it changed and the region's bounding box.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/numeric.h"

namespace imaging {

// Bounding box of a filled region, inclusive pixel coordinates, in the order
// the callers read it.
struct RegionBounds {
    int32_t maxY;
    int32_t minY;
    int32_t minX;
    int32_t maxX;
};

// The one 4-neighbour order of the toolkit, as (dx, dy) pairs: down, left,
// right, up. Morphology and thinning walk it in this order, which decides
// the order in which regions grow; a fill's region, count and box are the
// same in any order, and the fills go by runs of a row.
inline constexpr int32_t fourNeighbourOffsets[8] = {0, 1, -1, 0, 1, 0, 0, -1};

// The same four neighbours with their pointer steps in an image of a stride.
struct FourNeighbourSteps {
    int dx[4];
    int dy[4];
    ptrdiff_t step[4];

    explicit FourNeighbourSteps(int stride) {
        for (int k = 0; k < 4; ++k) {
            dx[k] = fourNeighbourOffsets[2 * k];
            dy[k] = fourNeighbourOffsets[2 * k + 1];
            step[k] = pixelOffset(dx[k], dy[k], stride);
        }
    }
};

// The fills with a caller-owned stack hold coordinates as int16.
inline constexpr int kMaxInt16Coordinate = 32767;

// Fills the 4-connected region of pixels equal to the seed's value with
// newValue (narrowed to the pixel width) and returns the number of pixels
// changed, the seed included. `stack` is scratch for one int16 (x, y) pair per
// pixel of the image. `bounds`, when given, receives the region's box. Returns
// 0 and writes nothing when an image side is below 1 or above 32,767, when the
// seed lies outside the image, or when the seed already holds the narrowed
// newValue. Stride in bytes.
int seedFillGray8(int16_t* stack, uint8_t* img, int width, int stride, int height, int seedX,
                  int seedY, int newValue, RegionBounds* bounds);

// The same on a 16-bit label plane; stride in elements.
int seedFillGray16(int16_t* stack, uint16_t* img, int width, int stride, int height, int seedX,
                   int seedY, int newValue, RegionBounds* bounds);

// The same fill without count and box, on a growing stack of its own, for
// images of any size. Throws std::bad_alloc when the stack cannot grow.
void seedFillGray8Large(uint8_t* img, int width, int stride, int height, int seedX, int seedY,
                        int newValue);

// Returns `buffer` when it already holds newCount entries; otherwise a new
// array (new[]) of newCount entries that starts with the first oldCount
// entries of `buffer`, which is freed (delete[]).
int32_t* growIntBuffer(int32_t* buffer, size_t oldCount, size_t newCount);

}  // namespace imaging
