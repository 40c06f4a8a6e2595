// Arc recognition: whether a CAD line through the window's centre is an arc
// of a round feature whose centre lies in a wide gap of the image.
#pragma once

#include <cstdint>

namespace tarvik {

// The deviation of a search that fitted no arc at all.
inline constexpr float kNoArcDeviation = 999.0f;

// cadWin, imgWin and work are n x n with stride n (work is scratch). Up to
// four candidate centres are taken from the half-width skeleton of the
// image's free space (its widest gaps, half-width 5 or more, each at least
// 30 pixels from the window's centre and off the CAD material); from each,
// arcs of `span` degrees facing the window centre are fitted on the CAD
// window and refitted from the circle's own centre. Returns true for an arc
// of radius 30 to 200 that faces the window centre (within 90 degrees) with a
// mean deviation below `tolerance`. *deviation starts at kNoArcDeviation
// and ends at the smallest mean deviation of any refitted arc, circle
// (x, y, r) holding that arc's circle in the window's frame. circle is
// written only when *deviation ends below kNoArcDeviation.
bool matchArcWindows(uint8_t* work, const uint8_t* cadWin, const uint8_t* imgWin, int n, int span,
                     float tolerance, float* deviation, float circle[3]);

}  // namespace tarvik
