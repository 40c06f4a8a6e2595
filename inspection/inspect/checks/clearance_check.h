// Whether the clearance between the conductor at a candidate and its nearest
// neighbouring CAD feature has shrunk in the image, measured on the
// half-width skeletons of the two 120x120 windows.
#pragma once

#include <cstdint>

#include "inspection/records.h"

namespace tarvik {

// cadWindow and imageWindow: 120x120 (stride 120), two-level 0/255, aligned.
// The conductor nearest the centre is the first piece of each window; the gap
// to the nearest skeleton point off that piece is measured in both, each end
// less the half-widths at its two points seen along the gap's direction.
// Returns 23 and writes *score = (CAD gap - image gap, 2 pixels of slack
// taken off) / CAD gap when that ratio exceeds the threshold:
// kClearanceNarrowing, or its replacement in the width-table entry for the
// CAD conductor's width. Otherwise returns 0
// and leaves *score alone (no skeleton or second CAD piece, a CAD half-width
// above 25, an image point more than 10 pixels from its CAD point, an image
// gap below 1 or a CAD gap below 4).
//
// `plane` is a 120x120 work plane (stride 120), overwritten. The first CAD
// piece is set to 128 in cadWindow once it is found, the first image piece
// in imageWindow once the CAD half-widths pass and the image has a skeleton;
// they stay so whatever the result. `stack` is the seed-fill stack (one int16 pair per window pixel).
// widthTable: widthCount entries of 9 floats, or null.
int checkLineClearance(int16_t* stack, uint8_t* plane, uint8_t* cadWindow, uint8_t* imageWindow,
                       const InspectParams& params, float* score, const float* widthTable,
                       int widthCount);

}  // namespace tarvik
