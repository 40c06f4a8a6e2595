// The cascade's twice-scale planes for the classifiers: the CAD piece and the
// test image at 240x240, the image reduced to the pieces that match the CAD,
// and both planes aligned finely.
#pragma once

#include "inspection/inspect/candidate_state.h"
#include "inspection/inspect/cascade/state.h"
#include "inspection/inspect/inspect_context.h"

namespace tarvik {

// The zoomed CAD plane: the CAD window (the chosen piece) by pixel
// replication. The zoomed image plane: the test image cut again in gray,
// resized bilinearly, moved onto the CAD when the image centre holds no
// material, and made two-level at half its smallest non-zero value, with
// diagonal gaps closed and only the pieces that match the CAD kept. Both get
// the doubled bands cleared; then the better of the nine one-pixel offsets of
// the blurred planes moves one onto the other, and the bands widened by it
// are cleared. Uses work planes 0 and 1.
void buildZoomedPlanes(const InspectContext& context, const CandidateState& candidate,
                       const CascadeState& state);

// The diagonal closing of a 240x240 two-level plane, in place: a set pixel
// whose right neighbour is 0 while a diagonal neighbour on the right is set
// across an unset pixel above or below sets its right neighbour.
void closeDiagonalGaps(uint8_t* plane);

}  // namespace tarvik
