// In-place separable Gaussian smoothing of 16-bit planes.
#pragma once

#include <cstdint>

namespace imaging {

// Smooths the plane with a Gaussian of the given sigma (at most 40; up to
// 241 taps) and replicated borders; each pass stores its result truncated
// toward zero. Rows lie strideBytes bytes apart (an even number, at least
// 2 width). A sigma not above 0, one whose weights are not finite, or
// invalid geometry leaves the plane unchanged.
void gaussianSmoothGray16(uint16_t* img, int width, int strideBytes, int height, float sigma);

}  // namespace imaging
