// The cascade's preparation of the two 120x120 windows before they are
// judged: the alignment applied, the uninformative border bands cleared, the
// CAD window cleaned, and the class of a compact other feature.
#pragma once

#include "inspection/inspect/candidate_state.h"
#include "inspection/inspect/cascade/state.h"
#include "inspection/inspect/inspect_context.h"

namespace tarvik {

// The bands: |dx| (|dy|) plus the columns (rows) of the image window that lie
// beyond the test image.
void computeBands(const CandidateState& candidate, int imgWidth, int imgHeight,
                  CascadeState& state);

// Moves the CAD window onto the image (material at the image centre) or the
// image window onto the CAD, clears the bands in the image window and then
// the CAD window, and removes edge steps and pin holes from the CAD window.
// A class-0 candidate whose CAD material near the centre is one compact
// piece within reach kClass4Reach becomes class 4.
void prepareCascadeWindows(const InspectContext& context, CandidateState& candidate,
                           CascadeState& state);

// Clears the bands in the image window and then in the CAD window.
void clearBands(const InspectContext& context, const CascadeState& state);

}  // namespace tarvik
