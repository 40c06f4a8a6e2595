// Measures over the point lists of the caliper finders: float (x, y) pairs
// in which a missing point carries negative coordinates (-1 or -FLT_MAX).
#pragma once

namespace tarvik {

// The number of points whose coordinates, truncated toward zero, are both 0
// or more: both coordinates above -1.
int countValidPoints(const float* points, int n);

// The length of the longest run of consecutive points with both coordinates
// at 0.0 or more, its first index in *runStart (the first of equally long
// runs). The last point is first overwritten with (-1, -1), so it never
// belongs to a run. No valid point returns 0 and leaves *runStart alone; n
// below 1 returns 0 and writes nothing.
int longestValidRun(float* points, int n, int* runStart);

// The sum over the points with both coordinates at 0.0 or more of
// |distance to the circle's centre - radius|, in float, divided by n (all
// points, valid or not); 0 for n below 1. circle = (cx, cy, r).
float meanCircleDeviation(const float circle[3], const float* points, int n);

}  // namespace tarvik
