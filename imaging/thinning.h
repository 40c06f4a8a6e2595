// Thinning of 8-bit images to one-pixel-wide skeletons, in place. Both
// operations peel the foreground one outline layer at a time and keep a
// pixel when removing it would break the shape apart, decided by one
// 256-entry table over the pixel's 8-neighbour mask.
#pragma once

#include <cstdint>

namespace imaging {

// Decision per 8-neighbour mask. Mask bits, row by row with the centre
// skipped: 0 (-1,-1), 1 (0,-1), 2 (+1,-1), 3 (-1,0), 4 (+1,0), 5 (-1,+1),
// 6 (0,+1), 7 (+1,+1); a neighbour outside the image counts as not set.
// 0: removable; 1: stays (it connects its neighbours, or has none);
// 2: end point (exactly one set neighbour).
extern const uint8_t thinTable[256];

enum ThinDecision : uint8_t { kThinRemovable = 0, kThinStays = 1, kThinEndPoint = 2 };

// Plain skeleton: removed pixels become 0, surviving pixels keep their value.
// With keepMarked, end points are never removed, so branches survive whole.
// Returns the number of set pixels left in the width x height area. Border
// rows and columns are always cleared. Images wider or higher than 32,767
// pixels (the range of its int16 work lists) are refused: left untouched, 0.
int thinGray8(uint8_t* image, int width, int stride, int height, bool keepMarked);

// Half-width skeleton: the image is first reduced to 0 and 1 (the bytes
// between width and stride included); afterwards every skeleton pixel holds
// the number of layers peeled before it was found to be needed (1 to 254)
// and every other byte of the stride x height buffer is 0.
void thinBinaryGray8(uint8_t* image, int width, int stride, int height);

// Grows a heap list of ints (allocated with new[]) to (int)(capacity * 1.5),
// or to `needed` when that is more, keeping the old contents. A capacity
// below 1 restarts the list at 1,024 ints (or `needed`) without copying.
// A growth the int range cannot hold throws std::bad_alloc.
void growIntList(int** list, int* capacity, int needed);

}  // namespace imaging
