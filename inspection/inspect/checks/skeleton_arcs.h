// Ring recognition on half-width skeletons: whether the skeleton of a CAD
// window forms a ring around a round hole at the window's centre.
#pragma once

#include <cstdint>

namespace tarvik {

enum SkeletonRing : int {
    kNoRing = 0,
    kOpenRing = 1,    // exactly one end point, such as a ring with a line attached
    kClosedRing = 2,  // no end point
};

// skeleton: the half-width skeleton (values 1 to 254) of the material of
// `window`, both 120x120 with stride 120. A skeleton with one end point is a
// ring when its largest half-width is less than three times its smallest
// (integer division), one without end points when it has at least two
// pixels and less than twice. junction receives the last branch point (three
// neighbours) in row-major order and keeps its value when there is none.
// The hole is the first background region of more than 100 pixels met in
// the centre 7x7 of `window` (columns outer); the regions probed there are
// left filled with 10. Its circle must be fitted by at least 16 of 20 rays
// with a residual below 1.0; its centre, truncated, goes to holeX, holeY.
// Returns kNoRing, leaving holeX and holeY alone, when any of this fails.
int analyseSkeletonArcs(int16_t* fillStack, const uint8_t* skeleton, uint8_t* window,
                        int junction[2], int* holeX, int* holeY);

}  // namespace tarvik
