// Small gradient operators over a packed gray image (stride = width). Each
// fills two int16 planes of width x height, the horizontal component gx and
// the vertical component gy, both cleared first: pixels an operator does not
// compute stay 0. Divisions truncate toward zero; every result lies in
// -255..255. A null pointer or a size below 1 writes nothing.
#pragma once

#include <cstdint>

namespace imaging {

// 2x2 block means of the differences, at the block's top-left pixel
// (x <= width - 2, y <= height - 2); gy is bottom minus top.
void gradient2x2(int16_t* gx, int16_t* gy, const uint8_t* src, int width, int height);

// Sobel weights 1, 2, 1 divided by 4, interior pixels; gy is bottom minus top.
void gradientSobel(int16_t* gx, int16_t* gy, const uint8_t* src, int width, int height);

// Prewitt weights 1, 1, 1 divided by 3, interior pixels; gy is top minus
// bottom, the opposite sign of the Sobel and 2x2 operators.
void gradientPrewitt(int16_t* gx, int16_t* gy, const uint8_t* src, int width, int height);

// Roberts cross at the block's top-left pixel: gx = P(x, y) - P(x+1, y+1),
// gy = P(x+1, y) - P(x, y+1).
void gradientRoberts(int16_t* gx, int16_t* gy, const uint8_t* src, int width, int height);

}  // namespace imaging
