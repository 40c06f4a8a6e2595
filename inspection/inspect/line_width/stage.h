// The line-width stage of the candidate checks: for a candidate on a line,
// compares the line's width, and its clearances to the neighbouring lines,
// in the CAD window and the image window.
#pragma once

#include <cstdint>

#include "inspection/inspect/candidate_state.h"
#include "inspection/inspect/inspect_context.h"
#include "inspection/inspect/line_width/decision.h"

namespace tarvik {

// The 120x120 planes (stride 120) the stage reads beside the CAD and image
// windows.
struct LineWidthPlanes {
    const uint8_t* imageSkeleton;  // the image piece nearest the centre, thinned to half-widths
    uint8_t* cadCopy;              // a copy of the CAD window, thinned here to the CAD skeleton
};

// Reads the aligned, border-cleared CAD and image windows and the planes;
// the CAD copy becomes the CAD skeleton once the image skeleton has passed
// its uniformity test. No decision when the image
// line's half-width varies in the central 60x60 square by more than a tenth
// of its smallest value (at least 1), when an oblique line has no clean
// direction, or when a width cannot be measured. A report sets the
// candidate's score and a report offset of (0, 0); the CAD and image
// windows are left as they are.
LineWidthVerdict runLineWidthStage(const InspectContext& context, const LineWidthPlanes& planes,
                                   CandidateState& candidate);

}  // namespace tarvik
