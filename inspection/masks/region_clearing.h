// Clearing the part of a region image that lies outside a rotated rectangle.
#pragma once

#include <cstdint>

namespace tarvik {

// img is a region whose top-left corner lies at (roiX, roiY), and whose size
// is roiW x roiH, in the frame of the rectangle of rectW x rectH (integer
// halves) centred on (cx, cy) and turned by angleDeg degrees. When some but
// not all of the region's four corners lie inside the rectangle, every byte
// of img's stride x height bytes outside the rectangle becomes 0, the
// rectangle's outline and the bytes of each row beyond the width included.
// Otherwise, and when a corner of the rectangle cannot be placed in the int32
// range of either frame, img is unchanged. Expects width and height within
// 1..32,767 and stride >= width; img is only written once every scratch
// buffer has been allocated.
void ZeroOutboundGray(uint8_t* img, int width, int stride, int height, int cx, int cy, int rectW,
                      int rectH, float angleDeg, int roiX, int roiY, int roiW, int roiH);

}  // namespace tarvik
