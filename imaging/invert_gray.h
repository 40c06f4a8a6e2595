// In-place inversion of a gray image, optionally limited by a mask.
#pragma once

#include <cstdint>

namespace imaging {

// p = 255 - p for every pixel whose mask byte (same geometry and stride as
// img) is non-zero, or for every pixel when mask is null. Invalid geometry
// does nothing.
void invertGray(uint8_t* img, int width, int stride, int height, const uint8_t* mask);

}  // namespace imaging
