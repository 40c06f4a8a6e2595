// The cascade's region stage on the 120x120 windows: the width guard of line
// candidates, the comparison of the CAD piece with the image pieces, and the
// one re-centring on the nearest difference.
#pragma once

#include "inspection/inspect/candidate_state.h"
#include "inspection/inspect/cascade/centre_piece.h"
#include "inspection/inspect/cascade/outcome.h"
#include "inspection/inspect/cascade/state.h"
#include "inspection/inspect/inspect_context.h"

namespace tarvik {

// Weights the oblique strokes of the centre piece's skeleton; a line
// candidate whose skeleton holds, within 27 pixels of its point nearest the
// centre, a half-width above 25 is judged as class 0 from here on.
void applyWidthGuard(const CentrePiece& piece, CandidateState& candidate);

// Keeps in the CAD window the CAD piece the centre piece's skeleton overlaps
// most (labelling the centre piece's CAD copy) and compares it with the image
// pieces, once more with the bands widened by 10 when the piece is empty and
// nothing was measured. The measure m, judged with the full class at the CAD
// point, reports 5 above kLineRegionDifference (line) or 29 above
// kRegionDifference (other feature; not next to a 151), marks a difference
// within the threshold as low, and reports the class's missing code when
// nothing in the image matches the piece. Leaves the image window masked to
// the image pieces that match the CAD piece and the seeds of the measured
// pieces in the state.
StepVerdict compareCandidateRegions(const InspectContext& context, const CentrePiece& piece,
                                    CandidateState& candidate, CascadeState& state);

// With a low difference and no re-centring yet: the image material nearest
// the centre of the masked image window, when it lies off the centre by less
// than 30 pixels on both axes, becomes the candidate's new centre in both
// images, and the driver starts the candidate again.
StepVerdict recentreOnNearestDifference(CandidateState& candidate, const CascadeState& state,
                                        const uint8_t* imageWindow);

}  // namespace tarvik
