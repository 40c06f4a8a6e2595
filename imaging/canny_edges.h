// Canny-style edge detection on a packed gray image (stride = width):
// gradient magnitude and eight-sector direction, non-maximum suppression, a
// high threshold given or found by Otsu's method with the low one at 0.4 of
// it, and a tracing pass that marks edge pixels 1.
#pragma once

#include <cstdint>

namespace imaging {

// Gradient operators selectable by detectEdgesCanny.
enum CannyOperator : int {
    kCanny2x2 = 0,
    kCannySobel = 1,
    kCannyRoberts = 2,
    kCannyPrewitt = 3,
};

// Direction sector 0..7 of a gradient (gx, gy) with components in
// -255..255: ((int)(atan2f(gy, gx) / 3.14159f * 180 + 180 + 22.5) / 45) % 8.
// Non-maximum suppression compares a pixel with its neighbours at the
// sector's offset, (1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1),
// (1, -1) for sectors 0 to 7, and at the opposite one.
int cannyDirectionSector(int gx, int gy);

// Clears edges (width x height bytes) and marks the detected edge pixels 1;
// returns how many were marked. The 2x2 and Sobel operators read src after a
// boxBlurGray of blurRadius (when above 0), Roberts and Prewitt read it as
// it is. high <= 0 asks for Otsu's threshold of the suppressed magnitudes.
// Pixels whose mask byte is 0 take no part; mask may be null. An unknown op
// returns 0 with edges cleared. A null src or edges or a size below 1
// returns 0 and writes nothing; so does an allocation failure, which throws
// std::bad_alloc before edges is touched.
int detectEdgesCanny(int op, const uint8_t* src, uint8_t* edges, int width, int height,
                     int blurRadius, int high, const uint8_t* mask);

}  // namespace imaging
