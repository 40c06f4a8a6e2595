// Edits of the square windows of the inspection: copying a window, clearing
// the border bands that carry no information, and one layer of erosion.
#pragma once

#include <cstdint>
#include <cstring>

#include "inspection/inspect/windows/geometry.h"

namespace tarvik {

// Copies a 120x120 window.
inline void copyWindow(uint8_t* dst, const uint8_t* src) { std::memcpy(dst, src, kWindowBytes); }

// On an n x n window (stride n): clears the top and bottom bandY rows, then
// the left and right bandX columns. A band of 0 or less clears nothing on its
// axis; one of n or more clears the whole window.
void clearWindowBorder(uint8_t* window, int n, int bandX, int bandY);

// One layer of 4-neighbour erosion, in place: inside the border rows and
// columns, in row-major order, a set pixel with an unset 4-neighbour is
// marked 1 (still set for the pixels after it); then every byte of 1 among
// the first stride x height bytes becomes 0, including those that held 1
// before the call.
void erodeOnePixel(uint8_t* image, int width, int stride, int height);

}  // namespace tarvik
