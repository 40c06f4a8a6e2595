/*
 * Runs the checks that need only the aligned windows, each ending the candidate with an outcome or
 * letting it go on. They read the windows as the band clearing left them, and the split check
 * narrows them further for whatever follows. The last step works on scratch copies, leaving the
 * image window whole, and hands its centre piece to the region stage.
 */
#include "inspection/inspect/cascade/window_checks.h"

#include <cfloat>
#include <cmath>

#include "imaging/thinning.h"
#include "inspection/inspect/cascade/cuts.h"
#include "inspection/inspect/cascade/windows.h"
#include "inspection/inspect/checks/centre_regions.h"
#include "inspection/inspect/checks/nearest_piece.h"
#include "inspection/inspect/checks/ring_hole_check.h"
#include "inspection/inspect/windows/window_edits.h"
#include "inspection/inspect/windows/window_tests.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

constexpr int kSplitWidening = 10;

// A setting counts as set when its magnitude exceeds FLT_EPSILON, so a negative value also
// switches the check on.
bool ringHoleCheckWanted(const InspectParams& p) {
    for (InspectParam k :
         {InspectParam::kRingHoleLargerRatio, InspectParam::kRingHoleSmallerRatio,
          InspectParam::kRingHoleLargerPixels, InspectParam::kRingHoleSmallerPixels})
        if (std::fabs(p[k]) > FLT_EPSILON) return true;
    return false;
}

// Codes 1 and 2 are not reported next to a CAD 151.
StepVerdict reportUnlessNearPadBackground(CandidateState& candidate, int32_t code) {
    // Ends the candidate altogether; later steps do not get to judge it.
    if (candidate.nearPadBackground) return CascadeOutcome::noReport();
    // These codes carry no measure, and the ring hole check was given this same score to write to.
    candidate.score = 0.0f;
    return CascadeOutcome::report(code);
}

}  // namespace

StepVerdict checkRingHoleStep(const InspectContext& context, CandidateState& candidate) {
    const InspectSettings& settings = context.settings;
    if (!ringHoleCheckWanted(settings.params)) return std::nullopt;
    const int code = checkRingHole(context.memory.cadWindow(), context.memory.imageWindow(),
                                   settings.holeOriginX, settings.holeOriginY, candidate.cadX,
                                   candidate.cadY, context.call.holes, context.call.holeCount,
                                   settings.params, &candidate.score);
    if (code > 0) return CascadeOutcome::report(code);
    return std::nullopt;
}

StepVerdict checkSplit(const InspectContext& context, CandidateState& candidate,
                       CascadeState& state) {
    InspectWorkMemory& memory = context.memory;
    int c = countCentreRegions(memory.fillScratch(), memory.scratchWindow(0), memory.cadWindow(),
                               memory.imageWindow());
    if (c == 0) return std::nullopt;
    // The widening stays in the state whatever the second count says: a band of 3 is 13 for all
    // later steps that use it.
    state.bandX += kSplitWidening;
    state.bandY += kSplitWidening;
    clearBands(context, state);
    c = countCentreRegions(memory.fillScratch(), memory.scratchWindow(0), memory.cadWindow(),
                           memory.imageWindow());
    // The first count only has to be non-zero, but here just 2 confirms the split. With another
    // result the candidate goes on with its windows narrowed.
    if (c == 2) return reportUnlessNearPadBackground(candidate, kFlawSplit);
    return std::nullopt;
}

StepVerdict checkEmpty(const InspectContext& context, CandidateState& candidate) {
    // Material that lay only in the cleared bands no longer counts.
    if (isWindowEmpty(context.memory.imageWindow()))
        return reportUnlessNearPadBackground(candidate, kFlawEmpty);
    return std::nullopt;
}

CentrePieceStep isolateCentrePiece(const InspectContext& context, CandidateState& candidate,
                                   CascadeState& state) {
    InspectWorkMemory& memory = context.memory;
    // These are windows of the shared work memory, not storage of their own. The region comparison
    // reuses the same scratch windows, so the piece is valid only until then.
    const CentrePiece piece{memory.scratchWindow(2), memory.scratchWindow(3),
                            memory.scratchWindow(0)};
    copyWindow(piece.cadForLabels, memory.cadWindow());
    copyWindow(piece.cadForWidths, memory.cadWindow());
    copyWindow(piece.skeleton, memory.imageWindow());

    const int code = isolateNearestPiece(memory.fillScratch(), piece.skeleton, state.bandX,
                                         state.bandY, candidate.featureClass, &candidate.score,
                                         &state.spans);
    // The piece is left empty here, so a caller must look at the verdict before using its windows.
    if (code > 0) return {CascadeOutcome::report(code), {}};
    // Thinning works in place and comes after the isolation, so only the chosen piece becomes a
    // skeleton.
    imaging::thinBinaryGray8(piece.skeleton, kWindowSide, kWindowSide, kWindowSide);
    return {std::nullopt, piece};
}

}  // namespace tarvik
