// The CAD images the two corrections take. Both fill regions with int16
// coordinates, so neither side may exceed the fills' range.
#pragma once

#include <cstdint>

#include "base/numeric.h"
#include "imaging/seed_fill.h"

namespace tarvik {

// Sides the corrections' fills can hold.
inline bool fitsCorrectionFills(int width, int height) {
    return width <= imaging::kMaxInt16Coordinate && height <= imaging::kMaxInt16Coordinate;
}

// A usable gray image (stride x height bytes) whose sides fit the fills.
inline bool isCorrectableCad(const uint8_t* cad, int width, int stride, int height) {
    return imaging::isUsableImage(cad, width, stride, height) && fitsCorrectionFills(width, height);
}

}  // namespace tarvik
