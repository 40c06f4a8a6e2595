// The per-candidate work of the inspect driver before the candidate checks:
// the CAD and image windows, the coarse alignment, the feature class and the
// look-out for nearby pad background (CAD 151).
#pragma once

#include "inspection/inspect/candidate_state.h"
#include "inspection/inspect/inspect_context.h"

namespace tarvik {

// Cuts the two-level CAD window and the raw image and image windows around
// the candidate's points (each window cleared first, so parts outside the
// images are 0), and sets hasBranchedLine, centreMaterial, the score (0), the
// report offset (0, 0), the alignment offset, featureClass and
// nearPadBackground.
void prepareCandidateWindows(const InspectContext& context, CandidateState& candidate);

}  // namespace tarvik
