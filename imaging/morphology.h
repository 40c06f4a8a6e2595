// Region morphology on binary and labelled images: border count and 2x2
// erosion and dilation of a 120x120 window tile, layer-wise peeling and
// growing of regions, and one grow step of a 0/1 label plane. All work in
// place and allocate nothing; the walks use the shared 4-neighbour order.
#pragma once

#include <cstdint>

namespace imaging {

// Side of the inspection's window tile (stride equals the side).
inline constexpr int kTileSide = 120;

// Number of 255 pixels of the tile with fewer than four 255 4-neighbours
// inside the tile; pixels on the tile's edge always count when they are 255.
int countTileBorder(const uint8_t* tile);

// Erosion by a 2x2 square anchored at the lower right: a non-zero pixel keeps
// its value only when its upper, left and upper-left neighbours are non-zero;
// row 0 and column 0 become 0.
void erodeTile2x2(uint8_t* tile);

// Dilation by a 2x2 square anchored at the upper left: a zero pixel takes the
// first non-zero value of its lower, right and lower-right neighbours. After
// erodeTile2x2 it completes an opening that leaves surviving shapes in place.
void dilateTile2x2(uint8_t* tile);

// Removes `layers` 4-connected layers (at least one) from the non-zero
// regions and returns the number of pixels set to 0. The first layer is every
// non-zero pixel with fewer than four 4-neighbours of its own value inside the
// image. `scratch` holds 2 x width x height int16. Stride in bytes; sides of
// at most 32,767.
int peelRegionGray8(int16_t* scratch, uint8_t* img, int width, int stride, int height,
                    int layers);

// Grows the non-zero regions into zero pixels by `layers` 4-connected layers
// (at least one) and returns the number of pixels grown. A grown pixel gets
// `value` when it is 0 or more (narrowed to 8 bits; a value that narrows to 0
// grows nothing), or else the value of the region that reached it first in
// the order down, left, right, up. `scratch` holds 3 x width x height int16.
int growRegionGray8(int16_t* scratch, uint8_t* img, int width, int stride, int height, int layers,
                    int value);

// One layer of 1 into 0 on a label plane of 0 and 1: every 0 with a
// 4-neighbour of 1 on entry becomes 1. Stride in elements.
void growLabelGray16(uint16_t* plane, int width, int stride, int height);

}  // namespace imaging
