// Block-wise shrinking of the inspected image's ignore mask. The mask is
// looked at on 10x10 blocks: it is eroded one block layer at a time until at
// least three free line ends of the image show horizontally and vertically,
// then applied one layer beyond that state. When the blocks show too little,
// or 30 layers expose too few ends, the mask stays as it was.
#pragma once

#include <cstdint>

namespace tarvik {

// The value countLineEnds writes into both counts when the blocks cannot
// tell: fewer than 9 unmasked image blocks, or no mask block, inside.
inline constexpr int kLineEndsUnknown = 999;

// Counts free line ends on the two block maps (width x height, stride width)
// over their inner blocks: an unmasked image block that is not interior ends
// a line horizontally when the column of three blocks right of it (or else
// left of it) is empty in both maps, and vertically likewise with the rows
// below and above. Adds to *endsH and *endsV, which the caller clears, and
// may overwrite both with kLineEndsUnknown.
void countLineEnds(const uint8_t* imgBlocks, const uint8_t* maskBlocks, int width, int height,
                   int* endsH, int* endsV);

// Shrinks imgMask in place (image and mask share width, stride and height).
void shrinkImageMask(const uint8_t* img, uint8_t* imgMask, int width, int stride, int height);

}  // namespace tarvik
