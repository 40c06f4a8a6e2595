// In-place box mean filter of gray images with replicated borders.
#pragma once

#include <cstdint>

namespace imaging {

// Separable box mean with a (2 radius + 1)-pixel window in each direction:
// a row pass stores the truncated mean of each row window, then a column
// pass stores the truncated mean of those. A radius below 1 or invalid
// geometry leaves the image unchanged; windows may exceed the image (every
// index is clamped to it).
void boxBlurGray(uint8_t* img, int width, int stride, int height, int radius);

// boxBlurGray three times with radius truncated toward zero. A radius below
// 1 after truncation, or one too large for an int, does nothing.
void boxBlur3Gray(uint8_t* img, int width, int stride, int height, float radius);

}  // namespace imaging
