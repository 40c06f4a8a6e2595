// The two decisions the last stages of the first classifier share.
#pragma once

#include "inspection/inspect/first_classifier/run.h"

namespace tarvik {

// Whether extra material, connected to the centre, reaches a part of the
// inner area's border that lies across the CAD skeleton's own direction at
// (sx, sy) where the CAD shows nothing: the top or bottom line for a
// horizontal skeleton, the left or right line for a vertical one, and for an
// oblique one the pair of corners its angle points to. A skeleton that is
// both horizontal and vertical there (a crossing) gives no hit.
bool borderTestHits(const FirstClassifierRun& run);

// The code already set when there is one, else 3 with the void marker as
// score when the marker is set, else 0.
int32_t finalDecision(const FirstClassifierRun& run);

}  // namespace tarvik
