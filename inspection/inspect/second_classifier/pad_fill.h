// The pad fill of the second classifier: on a two-level 240x240 plane (stride
// 240) at twice the scale of a 120x120 CAD code window, the pads of the CAD
// are painted solid so that their skeletons and holes do not count as line.
#pragma once

#include <cstdint>

#include "inspection/inspect/windows/geometry.h"

namespace tarvik {

// Any non-zero CAD code other than the line code.
bool isPadCode(uint8_t code);

// The CAD code under plane pixel (x, y): the code at (x / 2, y / 2) of the
// 120x120 code window.
inline uint8_t cadCodeUnderPlanePixel(const uint8_t* cadCodes, int x, int y) {
    return cadCodes[(y / 2) * kWindowSide + x / 2];
}

// The background reached from the four corners (each corner that is 0, in
// the order top-left, top-right, bottom-right, bottom-left, seeds a fill) is
// kept; every other pixel of the 3x3 block around a plane pixel of rows and
// columns 1..238 that lies on a pad code becomes 255. Pads and holes closed
// off from the corners are thus filled solid. 1 marks the corner background
// during the call, so a pixel of 1 ends as 0. Returns whether a pad code was
// met.
bool fillPads(uint8_t* plane, const uint8_t* cadCodes);

}  // namespace tarvik
