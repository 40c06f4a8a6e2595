// What the candidate check cascade keeps for the candidate in hand beside
// the driver's state.
#pragma once

#include <cstdint>

namespace tarvik {

struct CascadeState {
    // Columns at the left and right edge, rows at the top and bottom edge, of
    // both windows that carry no information (the alignment shift, or beyond
    // the test image); cleared in the windows.
    int32_t bandX = 0, bandY = 0;
    bool spans = false;  // the image piece at the centre crosses the inner area
    bool low = false;    // the region comparison found a difference within its threshold
    // Seeds of the extra pieces the region comparison measured, newest first;
    // a negative coordinate ends the list.
    int32_t seeds[20] = {};
    // Flaw offset from the window centre, from the two classifiers.
    int32_t classifierDx = 0, classifierDy = 0;
};

}  // namespace tarvik
