// The cascade's cheap checks on the aligned 120x120 windows: the ring hole,
// the split, the empty image window and the missing centre piece.
#pragma once

#include "inspection/inspect/candidate_state.h"
#include "inspection/inspect/cascade/centre_piece.h"
#include "inspection/inspect/cascade/outcome.h"
#include "inspection/inspect/cascade/state.h"
#include "inspection/inspect/inspect_context.h"

namespace tarvik {

// When any of the four ring-hole settings is set: the ring hole nearest the
// candidate, measured in both windows, reports 1401 to 1404 with its score.
StepVerdict checkRingHoleStep(const InspectContext& context, CandidateState& candidate);

// Whether the image piece at the centre joins two or more large CAD pieces.
// A first finding widens the bands by 10 for the rest of the candidate and
// clears them; a second confirms it: code 2, or no report near a 151.
StepVerdict checkSplit(const InspectContext& context, CandidateState& candidate,
                       CascadeState& state);

// An image window without material: code 1, or no report near a 151.
StepVerdict checkEmpty(const InspectContext& context, CandidateState& candidate);

// Copies the CAD window into S0 and S3 and keeps in S2 only the image piece
// nearest the centre, thinned to its half-width skeleton, and returns these
// windows; sets spans. No piece within 29 pixels reports the class's missing
// code with score 999.
CentrePieceStep isolateCentrePiece(const InspectContext& context, CandidateState& candidate,
                                   CascadeState& state);

}  // namespace tarvik
