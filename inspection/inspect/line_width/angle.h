// The direction of a thin line near a point of a 120x120 window, for
// measuring across oblique lines.
#pragma once

#include <cstdint>

namespace tarvik {

// Direction in degrees (-90 to 90; y grows downwards, so a line whose rows
// grow with its columns lies at +45) of the straight line through the set
// pixels of the 41x41 square around (x, y), clipped to the window (stride
// 120). At most the first 100 set pixels, row by row, are fitted. False,
// with *angleDeg untouched, when fewer than 21 pixels are set there or they
// lie 1.2 pixels or more off their fitted line on average.
bool lineAngleAt(const uint8_t* window, int x, int y, float* angleDeg);

}  // namespace tarvik
