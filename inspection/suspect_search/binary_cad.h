// The binary copy of the CAD image that the registration and the edge passes
// work on: pads and lines become 255, background codes 0, other codes take
// the value met on their left, and small enclosed background areas found on
// a 6x6 block map are marked 1 (hole blocks).
#pragma once

#include <cstdint>

namespace tarvik {

// Copies stride x height bytes of cad into copy, then converts its regions
// in scan order (rows top down, columns 1 .. width - 1): 150 and 151 fill
// with 0; 160, 170 and 180 fill with 255; 0, 255 and 152 stay; any other code
// fills with its left neighbour's value when that is 0 or 255.
void makeBinaryCadCopy(const uint8_t* cad, uint8_t* copy, int width, int stride, int height);

// Marks the hole blocks of the binary copy: on the (width / 6) x (height / 6)
// block map (scratch `blocks`, packed), background regions that span neither
// the whole width nor the whole height, have at most 2777 blocks and fill at
// least half of their box become 1, and so do the 0 pixels of their blocks in
// the copy. `stack` holds one int16 (x, y) pair per block.
void markHoleBlocks(uint8_t* copy, int width, int stride, int height, uint8_t* blocks,
                    int16_t* stack);

// The hole test of one background region of the block map: n blocks in a
// box of the given span, on a map of mapWidth x mapHeight blocks. A region
// one block wide or high has an empty box product and always passes.
bool isHoleRegion(int64_t n, int spanX, int spanY, int mapWidth, int mapHeight);

}  // namespace tarvik
