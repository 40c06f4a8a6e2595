// The 15x15 patch tests of the edge passes: how much two neighbourhoods
// agree over a disc of 201 cells, and whether a window is empty.
#pragma once

#include <cstdint>

namespace tarvik {

inline constexpr int kPatchSide = 15;
inline constexpr int kDiscCells = 201;

// 1 where cell (row, column) belongs to the disc; symmetric both ways.
extern const uint8_t discMask15[kPatchSide][kPatchSide];

// The fraction of the disc's cells where the patches with top-left corners
// (xa, ya) in a and (xb, yb) in b hold equal values. A patch that reaches
// above row 0 or to the last row of its image or beyond agrees fully (1.0).
// Columns are not tested: callers keep xa .. xa + 14 and xb .. xb + 14
// inside their images (strides at least the widths).
float measurePatchAgreement(const uint8_t* a, int strideA, int heightA, int xa, int ya,
                            const uint8_t* b, int strideB, int heightB, int xb, int yb);

// Whether the 15x15 window with top-left (x, y) is all 0; false when it
// reaches above row 0 or to the last row or beyond. Columns as above.
bool isPatchEmpty15(const uint8_t* img, int stride, int height, int x, int y);

}  // namespace tarvik
