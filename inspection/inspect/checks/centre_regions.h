// The image piece at the centre of a 120x120 inspection window (stride 120,
// centre (60, 60)) and the CAD pieces it lies on. The piece is found by the
// centre search: for r = 0..59, the eight directions (1, 0), (1, -1), (0, -1),
// (-1, -1), (-1, 0), (-1, 1), (0, 1), (1, 1) in turn, the first non-zero
// pixel at (60 + r dx, 60 + r dy). The windows are two-level (0 and 255);
// pieces are marked in place with 128. `stack` is the caller's seed-fill
// stack with room for one pair per window pixel.
#pragma once

#include <cstdint>

namespace tarvik {

// Measures the image piece nearest the centre. Specks (fewer than 50 pixels,
// or on a line a box diagonal below 30, beside other material in both
// windows) are erased one after another, each leaving its extent across the
// CAD's direction (judged at the inner border lines bandX and bandY) in
// score. A piece on no CAD material raises score to its box diagonal. On a
// line (isLine), lineBroken tells whether the image piece falls more than 10
// pixels short of a centred CAD line that fills its box, or whether two or
// more long image pieces lie along the CAD skeleton; pos (x, y) is then the
// box centre, farthest from the centre, of the pieces met along it.
// pos starts at (60, 60), score at 0, lineBroken at false. Both windows are
// changed: the pieces examined hold 128, or both become 0/255 masks with the
// CAD window thinned when the skeleton is walked.
void measureCentreRegion(int16_t* stack, uint8_t* imgWin, uint8_t* cadWin, int bandX, int bandY,
                         bool isLine, bool* lineBroken, int pos[2], float* score);

// Marks the image piece nearest the centre with 128 and every CAD piece under
// it with 128; count is the number of those CAD pieces larger than 225
// pixels, or 1 when no image piece lies along the centre search.
void markRegionsAroundCentre(int16_t* stack, uint8_t* imgWin, uint8_t* cadWin, int* count);

// Whether the image piece nearest the centre joins two or more CAD pieces of
// more than 225 pixels each: 2 when it does, else 0. The windows are copied
// into work (two 120x120 planes, 28,800 bytes) and left unchanged.
int countCentreRegions(int16_t* stack, uint8_t* work, const uint8_t* cadWin,
                       const uint8_t* imgWin);

}  // namespace tarvik
