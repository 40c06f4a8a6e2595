// The cascade's second classifier step, on the twice-scale planes.
#pragma once

#include "inspection/inspect/candidate_state.h"
#include "inspection/inspect/cascade/outcome.h"
#include "inspection/inspect/cascade/state.h"
#include "inspection/inspect/inspect_context.h"

namespace tarvik {

// Cuts the CAD window again with its raw codes (moved onto the image when
// the image centre holds material), fills the enclosed difference regions
// into the zoomed image plane and runs the second classifier, whose offset
// becomes the report offset. Extra material or a wider line (210, 211, 220)
// at a CAD point with a pad code within 5 pixels is dropped. A code is
// reported; without one the candidate goes on to the clearance check when
// kClearanceNarrowing is above 0.01, else it ends.
StepVerdict runSecondClassifier(const InspectContext& context, CandidateState& candidate,
                                CascadeState& state);

}  // namespace tarvik
