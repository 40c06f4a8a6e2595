// The cascade's last step: the clearance between the conductor at the
// candidate and its nearest CAD neighbour.
#pragma once

#include "inspection/inspect/candidate_state.h"
#include "inspection/inspect/cascade/outcome.h"
#include "inspection/inspect/cascade/state.h"
#include "inspection/inspect/inspect_context.h"

namespace tarvik {

// Makes the raw CAD codes of the CAD window (150 and 151 included) and a
// fresh copy of the raw image window two-level, moves the image onto the CAD
// when its centre holds no material, clears the bands, fills the enclosed
// difference regions into the image and, after a low region difference,
// erases the extra pieces the region comparison measured. Then the
// clearance check reports 23, or the candidate ends without a report.
CascadeOutcome runClearanceStep(const InspectContext& context, CandidateState& candidate,
                                const CascadeState& state);

}  // namespace tarvik
