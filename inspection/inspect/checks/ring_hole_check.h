// The ring-hole check: the drilled hole of a ring listed by the host is
// measured in the CAD window and in the image window, and a hole that grew or
// shrank beyond the host's limits is reported.
#pragma once

#include <cstdint>

#include "inspection/records.h"
#include "tarvik.h"

namespace tarvik {

// Kind of the HoleRecord entries that are ring holes.
inline constexpr int32_t kRingHoleKind = 12;

// Code for a hole whose image radius differs from its CAD radius rCad by
// diff: 1401 (ratio diff / rCad above kRingHoleLargerRatio) or 1403 (diff
// above kRingHoleLargerPixels) for a larger hole, 1402 (-ratio above
// kRingHoleSmallerRatio) or 1404 (-diff above kRingHoleSmallerPixels) for a
// smaller one, with *score the measure that decided; 0, score untouched, when
// |diff| <= 0.01.
int ringHoleRadiusCode(float rCad, float diff, const InspectParams& params, float* score);

// For the candidate at (cadX, cadY) of the CAD image: the ring hole (kind 12)
// whose CAD position (x - holeOriginX, y - holeOriginY) lies nearest, when it
// lies less than 80 pixels away, is fitted with a circle in both 120x120
// windows (stride 120, candidate at (60, 60)) and the radii are compared by
// ringHoleRadiusCode. Returns 0 when there is no such hole, when the CAD hole
// does not fit a circle (more than 16 of 50 edge points and a residual of at
// most 1.0 needed) or when the image hole does not (residual at most 1.0).
// holes holds holeCount records.
int checkRingHole(const uint8_t* cadWin, const uint8_t* imgWin, int holeOriginX, int holeOriginY,
                  int cadX, int cadY, const HoleRecord* holes, int holeCount,
                  const InspectParams& params, float* score);

}  // namespace tarvik
