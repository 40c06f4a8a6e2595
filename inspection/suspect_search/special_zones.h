// Masks the CAD's special zones and looks for material left to inspect: each
// code-152 pixel not yet masked paints a square of 255 of half side `radius`
// (clipped to the image) into cadMask; scanning row by row, a pixel that is
// non-zero in the CAD and unmasked after that step is material. Returns
// whether there is any.
#pragma once

#include <cstdint>

namespace tarvik {

bool maskSpecialZonesAndFindMaterial(const uint8_t* cad, uint8_t* cadMask, int width, int stride,
                                     int height, int radius);

}  // namespace tarvik
