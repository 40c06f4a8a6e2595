// The second classifier of a candidate, on the two-level 240x240 planes at
// twice the scale of its 120x120 windows: whether the line at the centre is
// wider or narrower than in the CAD (220, 221), and whether material is extra
// or missing next to the CAD edges (210, 211, 200, 201).
#pragma once

#include <cstdint>

#include "inspection/records.h"

namespace tarvik {

// Planes are 240x240 with stride 240, centre (120, 120), set when non-zero.
//   scratch     two planes one after the other, overwritten
//   edgePoints  room for one int32 (x, y) pair per plane pixel, overwritten
//   cadCodes    the 120x120 window of CAD codes (stride 120), read only
//   cadPlane    the two-level CAD plane; on return it holds the edge plane of
//               the edge decision (unchanged when the line misses the centre)
//   imagePlane  the two-level test-image plane, read only
//   cadWork     a copy of cadPlane, then overwritten
//   imageWork   a copy of imagePlane, then overwritten
//   params      the host's settings; widthTable, widthCount: the width table
//   bandX/Y     the border bands cleared on both planes, in plane pixels
//   widthTolerance  kWidthTolerancePercent / 100 clamped to 0..1: the
//               widening of every threshold where the CAD line bends near
//               the centre
//   thinCadLimit, thinImageLimit  kThinCadWidth, kThinImageWidth
// Returns 0 (no flaw), 200, 201, 210, 211, 220 or 221. A non-zero result
// writes *score; 200 to 211 also write the flaw's offset from the window
// centre in 120-window pixels to *offsetX, *offsetY.
// Whether a line skeleton on a 240x240 plane passes the centre. It must span
// rows or columns 117 to 123; a skeleton less than 3 pixels wide (high) must
// then hold a pixel in row (column) 120, and so must a line within 15
// degrees of vertical (horizontal), judged by the direction from the centre
// to the nearest skeleton pixel or, within 3 pixels of it, by that pixel's
// neighbours. An empty plane passes.
bool linePassesPlaneCentre(const uint8_t* skeleton);

int secondClassifierCode(uint8_t* scratch, int32_t* edgePoints, const uint8_t* cadCodes,
                         uint8_t* cadPlane, const uint8_t* imagePlane, uint8_t* cadWork,
                         uint8_t* imageWork, const InspectParams& params, int bandX, int bandY,
                         float* score, const float* widthTable, int widthCount,
                         float widthTolerance, int* offsetX, int* offsetY, int thinCadLimit,
                         int thinImageLimit);

}  // namespace tarvik
