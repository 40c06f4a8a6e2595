// Keeps only the piece nearest the centre of a 120x120 inspection window.
#pragma once

#include <cstdint>

namespace tarvik {

// Searches the square rings of half-size 0..29 around (60, 60), each as row
// 60+d, column 60+d, row 60-d, column 60-d (ascending), and keeps the piece
// of the first non-zero pixel as 255; every other pixel becomes 0. spans
// tells whether the piece reaches across the inner area (between the bands
// bandX, bandY cleared at the border) vertically or horizontally. Returns 0,
// or, when no piece lies within the rings, the missing code of featureClass
// (24 rectangular pad, 201 line, 9 round pad, 18 any other) with score 999;
// score is written only then. `stack` is the caller's seed-fill stack.
int isolateNearestPiece(int16_t* stack, uint8_t* win, int bandX, int bandY, int featureClass,
                        float* score, bool* spans);

}  // namespace tarvik
