// Tools for half-width skeletons: one-pixel-wide skeletons whose pixels hold
// the local half-width of their stroke (1 to 254, 0 is background), as
// imaging::thinBinaryGray8 leaves them. The inspection reads line widths off
// them on 120x120 windows and 240x240 planes (stride = width throughout).
#pragma once

#include <cstdint>

namespace tarvik {

// Turns the half-widths of oblique strokes into perpendicular half-widths,
// in place: a set pixel at least 5 pixels inside the image takes the
// direction to the farthest set pixel on the outline of the 11x11 square
// around it, and when that direction lies more than 10 degrees off both axes
// its value v becomes round(cos(angle) * v). A pixel with no set outline pixel
// has no direction and keeps its value. Values of 128 and above do not
// survive (128 serves as the "weighted" mark during the scan).
void weightObliqueEdges(uint8_t* skeleton, int width, int stride, int height);

// The set pixel nearest (x, y) on an n x n image (the first in column-major
// order among equally near ones) goes to outX, outY. Returns the mean of the
// non-zero values of its 3x3 block, divided by (count + 0.01); the pixel's
// own value when it lies on the outermost ring; 0 with (-1, -1) when no pixel
// is set.
float nearestHalfWidth(const uint8_t* skeleton, int n, int x, int y, int* outX, int* outY);

// On 240x240 planes: for every CAD skeleton pixel within `reach` (square) of
// (*x, *y), the image half-width nearest it; returns the smallest (truncated)
// and moves (*x, *y) to the image skeleton pixel it came from. Returns -1 and
// leaves the position when reach < 0 or no CAD skeleton pixel is in reach.
int walkLineFrom(const uint8_t* cadSkeleton, const uint8_t* imageSkeleton, int* x, int* y,
                 int reach);

// On a 240x240 plane: erases the spur whose end point is nearest the centre
// (at most 30 pixels away) while the skeleton has more than *endCount end
// points. With *endCount = 0 it removes one spur and sets *endCount to the
// number of end points left; otherwise *endCount is not written.
void pruneCentreSpurs(uint8_t* skeleton, int* endCount);

// Whether the skeleton of an n x n image bends near (x, y): up to 40 set
// pixels of the 41x41 square around it (columns outer) are fitted with a line,
// and a point more than 2 pixels off it, or fewer than 5 points, is a bend.
bool isSkeletonBentNear(const uint8_t* skeleton, int n, int x, int y);

}  // namespace tarvik
