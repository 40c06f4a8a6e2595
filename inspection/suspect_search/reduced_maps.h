// The maps at one sixth of the size that the coarse registration slides over
// each other, and the packed binary image copy they start from.
#pragma once

#include <cstdint>

namespace tarvik {

// Quantises a map of 1 (background) and 255 (material) to four levels in
// place: material with a background 4-neighbour becomes 168, then background
// with a 168 4-neighbour becomes 80. The border rows and columns keep their
// values; maps lower than 3 rows stay as they are.
void markDarkBrightBorder(uint8_t* map, int width, int stride, int height);

// The packed copy (stride width) of the binary image: 255 where img is set,
// else 0, with every 0 pixel off the border whose four 4-neighbours are set
// filled (one-pixel gaps close).
void makePackedImageCopy(const uint8_t* img, int width, int stride, int height, uint8_t* copy);

// Resamples a map to four levels: below 51 becomes 1, the rest 255, then
// markDarkBrightBorder. The map is packed.
void quantiseMap(uint8_t* map, int width, int height);

// The flag map over the CAD map (mapWidth x mapHeight, packed): the sample
// pixel of block (bx, by) is (min(6 bx, width - 1), min(6 by, height - 1));
// its flag is 255 when the binary copy holds a hole block there, 128 when the
// CAD holds an unmasked pad or line there, else 0.
void makeFlagMap(const uint8_t* cad, const uint8_t* cadMask, const uint8_t* binaryCad, int width,
                 int stride, int height, uint8_t* flags, int mapWidth, int mapHeight);

}  // namespace tarvik
