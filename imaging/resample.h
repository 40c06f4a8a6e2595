// Interpolating resamplers of gray images: one bicubic sample at a float
// position, an in-place sub-pixel shift with a fill value, and a
// corner-aligned bilinear resize.
//
// Positions are in pixels with (0, 0) at the centre of the top-left pixel.
// Everything is computed in single precision and stored truncated toward
// zero (never rounded), then saturated to 0..255. Invalid geometry (a null
// pointer, a size below 1, a stride shorter than its row) makes them return
// without writing.
#pragma once

#include <cstdint>

namespace imaging {

// Cubic convolution weight with a = -0.5: 1 at 0, 0 at +-1 and beyond +-2.
float cubicKernel(float t);

// Bicubic sample of img at (x, y) into *out. Within two pixels of an edge
// (or outside) it falls back to the pixel at the truncated position,
// clamped to the image.
void sampleBicubicGray8(uint8_t* out, const uint8_t* img, int width, int stride, int height,
                        float x, float y);

// Moves the content by (+dx, +dy) in place: pixel (x, y) takes the bilinear
// value of the old image at (x - dx, y - dy). Positions right of or below the
// image repeat its last column or row, positions in (-1, 0) extrapolate from
// the first two, and positions at -1 or less become fill. The row padding
// becomes fill too.
void shiftGray(uint8_t* img, int width, int stride, int height, float dx, float dy, uint8_t fill);

// Bilinear resize with the corners of src mapped onto the corners of dst.
// Both need at least 2x2 pixels; dst's row padding is left alone. src and
// dst must not overlap.
void resizeGrayBilinear(uint8_t* dst, int dstWidth, int dstStride, int dstHeight,
                        const uint8_t* src, int srcWidth, int srcStride, int srcHeight);

}  // namespace imaging
