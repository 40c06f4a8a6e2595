// In-place box mean of a gray image over an integral image, so the cost per
// pixel does not depend on the radius.
#pragma once

#include <cstdint>

namespace wenlo {

// Each pixel becomes the mean, rounded down, of the pixels of the
// (2*radius + 1) square centred on it that lie inside the image. Only the
// first width bytes of each row are read and written. Expects a usable image
// and a radius of at least 1; scratch memory that cannot be had leaves the
// image as it is.
void fastBlurGray8(uint8_t* image, int width, int stride, int height, int radius);

// One row of the integral image: out[x] = above[x] (0 when above is null)
// plus the sum of row[0..x]. The AVX2 form, taken when the processor has it,
// gives the same sums; both are declared here so that tests can hold them
// against each other.
void buildIntegralRowScalar(const uint8_t* row, const double* above, double* out, int width);
void buildIntegralRowAvx2(const uint8_t* row, const double* above, double* out, int width);

}  // namespace wenlo
