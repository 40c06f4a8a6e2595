// The ring stage's comparison of a round pad with its holes filled, for a
// ring whose outer edge the CAD scan does not confirm: both pads are filled,
// matched in area by peeling, blurred and aligned, and the widths of extra
// and missing material along the CAD edges give the ring's codes.
#pragma once

#include "inspection/inspect/first_classifier/run.h"
#include "inspection/inspect/first_classifier/scans.h"

namespace tarvik {

struct RingCodes {
    int32_t extra, missing;
    InspectParam extraLimit, missingLimit;
};

// imageHole and cadHole: the fitted hole circles, in inner-area coordinates.
int32_t compareFilledPads(FirstClassifierRun& run, const CircleRecord& imageHole,
                          const CircleRecord& cadHole, const RingCodes& codes);

}  // namespace tarvik
