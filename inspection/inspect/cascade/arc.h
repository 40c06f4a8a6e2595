// The cascade's arc check: a line candidate in a CAD window that holds a
// recoded line network (255) may lie on an arc of a round feature, and is
// then judged as a feature of class 0.
#pragma once

#include "inspection/inspect/candidate_state.h"
#include "inspection/inspect/inspect_context.h"

namespace tarvik {

// For a line candidate (class 2) whose CAD window held 255: the arc is
// looked for in the 120x120 windows, then, when the first look came within a
// mean deviation of 1.5, in 228x228 raw cuts of the CAD and test image (in
// the zoomed planes), and at last by two circle passes on a 401x401 raw CAD
// cut (the arc plane) centred on the circle the 228 look found, or on the
// first look's circle when the 228 look fitted none. Any of the three that
// finds the arc turns featureClass into 0. Uses the scratch plane, the
// zoomed planes and the arc plane; the windows are not changed.
void runArcCheck(const InspectContext& context, CandidateState& candidate);

}  // namespace tarvik
