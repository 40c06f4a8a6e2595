// Rotated sub-images: a destination-sized gray image cut from a larger gray
// source, centred on a float point of the source and turned by an angle in
// degrees (positive turns the sampling frame clockwise on screen, y down).
//
// Destination pixels whose source position is outside keep their content;
// neither function clears the destination. Invalid arguments (a size below
// 1, a null pointer, a stride shorter than its row) write nothing.
#pragma once

#include <cstdint>

namespace imaging {

// Bilinear sampling. Angles below 0.001 degrees give a straight crop: a plain
// copy when the window's corner lies within 0.2 pixel of whole numbers,
// otherwise interpolation.
void subGrayBilinear(const uint8_t* src, int srcWidth, int srcStride, int srcHeight, uint8_t* dst,
                     int dstWidth, int dstStride, int dstHeight, float centreX, float centreY,
                     float angleDeg);

// Whether angleDeg turns the crop (at least 0.001 degrees either way).
bool isRotatedCrop(float angleDeg);

// Nearest-neighbour sampling on the CPU. The last source column and row are
// never sampled by the rotated case.
void subGrayNearest(const uint8_t* src, int srcWidth, int srcStride, int srcHeight, uint8_t* dst,
                    int dstWidth, int dstStride, int dstHeight, float centreX, float centreY,
                    float angleDeg);

}  // namespace imaging
