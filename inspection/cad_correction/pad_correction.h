// Repair of the pad areas of a CAD reference image: line pixels (170) that
// run into a pad are handed to the pad.
#pragma once

#include <cstdint>

namespace tarvik {

// Pads are the 4-connected regions of 160 or 180 in the CAD as it is on
// entry, taken in row-major order of their first pixel. A round pad (180)
// whose outline the caliper confirms as a clean circle takes the 170 pixels
// strictly inside the fitted circle; every other pad takes the 170 pixels
// of its bounding box, with its own code. No other pixel changes. Expects a
// CAD that isCorrectableCad accepts.
void correctPadAreas(uint8_t* cad, int width, int stride, int height);

}  // namespace tarvik
