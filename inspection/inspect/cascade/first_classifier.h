// The cascade's first classifier step, with the confirmation of an enclosed
// void.
#pragma once

#include "inspection/inspect/candidate_state.h"
#include "inspection/inspect/cascade/outcome.h"
#include "inspection/inspect/cascade/state.h"
#include "inspection/inspect/cascade/zoom.h"
#include "inspection/inspect/inspect_context.h"

namespace tarvik {

// Runs the first classifier on the aligned windows and the twice-scale
// planes (finished when the classifier or the confirmation reads them); its offset becomes the report offset of its codes. 29 is not
// reported when the first CAD code met within 99 rings of the aligned CAD
// point is 151; 0 or less ends the candidate; 3 (an enclosed void) is
// reported at once when kEnclosedVoidRatio is 1.0 or more, else only when
// the void is confirmed on the planes; 20 and an unconfirmed void go on to
// the second classifier.
StepVerdict runFirstClassifier(const InspectContext& context, CandidateState& candidate,
                               CascadeState& state, LazyZoomedPlanes& zoomed);

}  // namespace tarvik
