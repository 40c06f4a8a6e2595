// Comparison of the pieces of a binarised CAD window with the pieces of the
// test-image window, on 120x120 windows (stride 120) and, for compareRegions,
// 240x240 planes. bandX and bandY are the columns (left and right) and rows
// (top and bottom) cleared at the window border; the inner area lies between
// them. Bands below 0 count as 0. `stack` is the caller's seed-fill stack.
#pragma once

#include <cstdint>

namespace tarvik {

// Cleans the CAD window in place: runs of 1 to 3 pixels that form a step
// along an edge (rows, then columns; a run at the first scanned position
// stays) are removed, and single-pixel holes of the row scan take their left
// neighbour's value.
void scanWindowRuns(uint8_t* win, int bandX, int bandY);

// Whether the CAD material near the centre is one compact piece: the CAD
// pieces within 3 pixels of Q, the pixel nearest (60, 60) that differs from
// it, are erased in `work` (a 120x120 scratch window), and no other material
// may remain within reach (clamped to 60) of Q. False for reach < 1.
bool checkCadRegionAtCentre(int16_t* stack, uint8_t* work, const uint8_t* cadWin, int reach);

// Keeps in cadWin only the CAD piece that the image skeleton overlaps most
// (labelled in cadLabels, a copy of the CAD window that becomes the label
// plane). When the skeleton overlaps no piece beyond the pixel that labelled
// it, the pieces it never met are kept, together with the piece nearest the
// centre.
void compareRegionsPrep(int16_t* stack, const uint8_t* imgSkel, uint8_t* cadLabels, uint8_t* cadWin,
                        int bandX, int bandY);

// Result marks of compareRegions.
inline constexpr int kRegionsExtraMark = 99999;
inline constexpr int kRegionsMissingMark = -99999;

// Compares the CAD piece with the image pieces of imgMask (0/255) and returns
// the largest extent across the CAD piece of extra image material near the
// centre, kRegionsExtraMark or kRegionsMissingMark. Masks imgOut (1 or 3 bytes
// per pixel: stride / width) to the image pieces that match the CAD piece and
// lists the seeds of measured extra pieces, newest first, in seeds (10 pairs;
// may be null). cadAll (all CAD pieces) may be null. cadAll, cadPiece and
// imgMask share width, stride and height; the stack has room for
// width x height int16 triples. cadPiece, imgMask and imgOut are changed.
int compareRegions(int16_t* stack, const uint8_t* cadAll, uint8_t* cadPiece, uint8_t* imgMask,
                   uint8_t* imgOut, int width, int stride, int height, int bandX, int bandY,
                   bool* cadPieceEmpty, bool* noMatch, int seeds[20]);

}  // namespace tarvik
