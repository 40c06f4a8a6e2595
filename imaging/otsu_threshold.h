// Otsu threshold of a gray image, optionally over the pixels a mask selects.
#pragma once

#include <cstdint>

namespace imaging {

// The threshold t in 0..254 that maximises the between-class variance of the
// selected pixels, the lower class being the levels 0..t; among equal scores
// the lowest t wins. mask (same geometry and stride as img) selects the
// pixels whose mask byte is non-zero; null selects all. Returns 0 when
// nothing is selected, for a single gray level and for invalid geometry.
int otsuThreshold(const uint8_t* img, int width, int stride, int height, const uint8_t* mask);

}  // namespace imaging
