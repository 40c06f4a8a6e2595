// Look-ups of feature codes near a point of the CAD reference image
// (pointer, width, stride in bytes, height).
#pragma once

#include <cstdint>

namespace tarvik {

// The FeatureClass at (x, y). Squares of half-size 3, 6, 12, 24 and 48 are
// scanned in turn (clipped, row-major) until one holds a classifying code:
// 152 gives 5 at once; otherwise the last of 160 (1), 170 (2), 180 (3) or
// any code other than 0, 150 and 151 (0) decides. None up to 48 gives 0.
// A 151 within 10 pixels then turns the class into 3. With firstSquareOnly a
// 7x7 square without classifying code gives -1 without the 151 test.
int cadClassAt(const uint8_t* cad, int width, int stride, int height, int x, int y,
               bool firstSquareOnly);

// Whether a code other than background (0, 150, 151) and line (170) is the
// pixel taken on the nearest square ring, radius 0 to 5, around (x, y). No
// bounds are tested: (x, y) must lie at least 5 pixels inside the image.
bool findPixelNear(const uint8_t* cad, int stride, int x, int y);

// Whether the first non-zero code met on the square rings of radius 1 to
// n - 1 around (x, y) is 151; each ring is read as pairs of pixels facing
// each other, columns x+r and x-r first, then rows y+r and y-r. False below
// n = 2.
bool nearestCodeIsPadBackground(const uint8_t* cad, int width, int stride, int height, int x, int y,
                                int n);

}  // namespace tarvik
