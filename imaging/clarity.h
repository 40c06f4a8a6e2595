// Clarity score of a gray image: how sharp it is. The image is reduced by a
// power of two with a box mean, pixels of flat neighbourhoods are replaced by
// their neighbourhood mean so that noise there does not count, and the score
// is the mean squared difference between pixels two apart. Sharp images
// score high.
#pragma once

#include <cstdint>

namespace imaging {

// The image is reduced by 2^shift (a negative shift counts as 0, the count is
// taken modulo 32) to at least 8 x 8; with radius >= 1, a pixel whose
// (2 radius + 1)^2 neighbourhood has a mean squared deviation below
// threshold takes the neighbourhood mean, in place, row by row, so later
// windows see the cleaned values of earlier pixels. Returns 0 for unusable
// arguments (a size below 1, a null pointer, a stride shorter than the
// width, a radius whose window sum an int64 cannot hold).
float countClarity(const uint8_t* img, int width, int stride, int height, int shift, int radius,
                   int threshold);

}  // namespace imaging
