// Tests on the 120x120 windows cut around a candidate (stride 120, centre
// (60, 60); a pixel is set when non-zero). Their scan orders and tie-breaks
// decide which pixel the classifiers pick, so they are fixed here.
#pragma once

#include <cstdint>

namespace tarvik {

// Whether a stroke ends near (x, y): set pixels lie on at most one side of
// the outline of the 21x21 square around it. The outline's four sides of 20
// pixels each own one corner apiece. False when the square leaves the window.
bool isLineEndAt(const uint8_t* window, int x, int y);

// The value of the set pixel nearest (cx, cy), the first in row-major order
// among equally near ones. With `climb` the position then moves to the
// largest value of its 11x11 neighbourhood while that grows. The position is
// clamped to 1..118 and, when it has exactly one set 8-neighbour, moves onto
// it. Writes the final position and its distance to (cx, cy); a window
// without set pixels gives 0 at (1, 1).
int nearestSetPixelValue(const uint8_t* window, int cx, int cy, int* outX, int* outY,
                         float* outDistance, bool climb);

// The largest value in the 55x55 square centred on (x, y), clipped to the
// window; 0 when none is set.
int maxValueNear(const uint8_t* window, int x, int y);

// Whether all 14,400 bytes are 0.
bool isWindowEmpty(const uint8_t* window);

// Keeps only the region at the centre: the 4-connected region of the first
// set pixel among the central 3x3 (probed column by column) keeps its value
// v, everything else becomes 0. `fillStack` holds one int16 (x, y) pair per
// window pixel. With no set pixel at the centre, pixels of 200 become 255 and
// the rest 0.
void keepCentreRegion(int16_t* fillStack, uint8_t* window);

}  // namespace tarvik
