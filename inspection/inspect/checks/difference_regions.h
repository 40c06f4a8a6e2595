// Difference maps of a CAD window and an image window (two-level, 0 and 255)
// whose enclosed regions, the voids that image material closes in, are
// measured and filled into the image. A region is enclosed unless a pixel
// beside it (within its box grown by one pixel, the grown box kept to
// columns and rows 1..n-1) is image background. Region marks in the map:
// 127 not enclosed, 64 enclosed. `stack` is the caller's seed-fill stack with
// room for one pair per pixel.
#pragma once

#include <cstdint>

namespace tarvik {

// On 120x120 windows (stride 120): diff becomes 255 where the image has
// material the CAD lacks, 128 where it lacks CAD material, 0 where they agree.
// Every missing-material region reaching the central 31x31 square (rows and
// columns 45..75) is examined; the enclosed ones are filled into imgWin and
// their largest box width and height are reported. After one erosion of
// diff, any remaining difference in the central square other than an
// enclosed region clears clean and is erased from diff. Returns whether an
// enclosed region was found.
bool diffRegionsSigned(int16_t* stack, uint8_t* diff, const uint8_t* cadWin, uint8_t* imgWin,
                       int* maxHoleWidth, int* maxHoleHeight, bool* clean);

// On n x n planes (stride n): diff becomes 255 where cad and img differ;
// every difference region is marked 127, or 64 and filled into img (255)
// when it is enclosed and does not touch the plane border. Planes of 1 to
// 32,767 pixels a side; others are left unchanged.
void diffMaskRegions(int16_t* stack, uint8_t* diff, const uint8_t* cad, uint8_t* img, int n);

}  // namespace tarvik
