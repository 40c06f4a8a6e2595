// The seam between the inspect driver and the candidate check cascade.
//
// The driver hands over each candidate that passed its border test, with its
// windows cut, aligned and classified (CandidateState, the CAD, image and raw
// image windows of the work memory), unless its class is 5. The cascade may
// use all of the work memory and change the state; it ends the candidate
// with a CascadeOutcome.
#pragma once

#include <functional>

#include "inspection/inspect/candidate_state.h"
#include "inspection/inspect/cascade/outcome.h"
#include "inspection/inspect/inspect_context.h"

namespace tarvik {

using CandidateCascade = std::function<CascadeOutcome(const InspectContext&, CandidateState&)>;

// The library's own cascade.
CascadeOutcome checkCandidate(const InspectContext& context, CandidateState& candidate);

}  // namespace tarvik
