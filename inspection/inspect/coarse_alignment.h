// Coarse alignment of a candidate's image window to its CAD window.
#pragma once

#include "inspection/inspect/candidate_state.h"
#include "inspection/inspect/work_memory.h"

namespace tarvik {

// Blurs copies of the two-level CAD and image windows into S1 and S0, makes a
// wider blur of S1 the mask S2 (its border cleared where the image window
// hangs over the test image's edge) and searches the 13x13 even offsets
// -12..12 for the best squared-difference score of S1 over S0. Sets the
// state's (dx, dy); (0, 0) when S1 is empty or no score is positive.
void alignCoarsely(InspectWorkMemory& memory, int imgWidth, int imgHeight,
                   CandidateState& candidate);

}  // namespace tarvik
