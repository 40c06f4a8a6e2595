// The library's candidate check cascade: the checks run in a fixed order,
// from cheap tests on the 120x120 windows to the classifiers on the
// twice-scale planes, and the first that reaches a verdict ends the
// candidate.
#include "inspection/inspect/cascade/cascade.h"

#include "inspection/inspect/cascade/arc.h"
#include "inspection/inspect/cascade/centre_piece.h"
#include "inspection/inspect/cascade/clearance.h"
#include "inspection/inspect/cascade/first_classifier.h"
#include "inspection/inspect/cascade/regions.h"
#include "inspection/inspect/cascade/second_classifier.h"
#include "inspection/inspect/cascade/state.h"
#include "inspection/inspect/cascade/window_checks.h"
#include "inspection/inspect/cascade/windows.h"
#include "inspection/inspect/cascade/zoom.h"
#include "inspection/inspect/line_width/stage.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

// The line-width stage, for a line candidate whose centre piece crosses the
// inner area.
StepVerdict checkLineWidths(const InspectContext& context, const CentrePiece& piece,
                            CandidateState& candidate, const CascadeState& state) {
    if (candidate.featureClass != kClassLine || !state.spans) return std::nullopt;
    const LineWidthVerdict verdict =
        runLineWidthStage(context, {piece.skeleton, piece.cadForWidths}, candidate);
    // kNoReport ends the candidate here, while kNoDecision returns an empty verdict and lets the
    // later checks run.
    switch (verdict.kind) {
        case LineWidthVerdict::Kind::kReport: return CascadeOutcome::report(verdict.code);
        case LineWidthVerdict::Kind::kNoReport: return CascadeOutcome::noReport();
        case LineWidthVerdict::Kind::kNoDecision: break;
    }
    return std::nullopt;
}

}  // namespace

// An empty StepVerdict means go on; a filled one is returned at once. The arc check has to come
// first: it can turn a line into class 0, which keeps checkLineWidths from running, and it uses
// the zoomed planes for its wide cuts, which would destroy planes built earlier.
CascadeOutcome checkCandidate(const InspectContext& context, CandidateState& candidate) {
    CascadeState state;
    runArcCheck(context, candidate);
    prepareCascadeWindows(context, candidate, state);
    if (StepVerdict v = checkRingHoleStep(context, candidate)) return *v;

    // Cleared only after the ring-hole step, so a verdict returned there keeps the report offset
    // it has, while the checks below start from zero.
    candidate.reportDx = candidate.reportDy = 0;
    state.classifierDx = state.classifierDy = 0;
    if (StepVerdict v = checkSplit(context, candidate, state)) return *v;
    if (StepVerdict v = checkEmpty(context, candidate)) return *v;
    // The piece is meant for use only when the verdict is empty. Its pointers refer to work memory
    // windows, so a step that reuses those windows changes what later steps read.
    const CentrePieceStep centre = isolateCentrePiece(context, candidate, state);
    if (centre.verdict) return *centre.verdict;
    const CentrePiece& piece = centre.piece;

    // Must run before applyWidthGuard, which weights the skeleton's oblique strokes in place; the
    // line-width stage needs the unweighted skeleton, and the region comparison after the guard
    // needs the weighted one.
    if (StepVerdict v = checkLineWidths(context, piece, candidate, state)) return *v;

    applyWidthGuard(piece, candidate);
    if (StepVerdict v = compareCandidateRegions(context, piece, candidate, state)) return *v;
    if (StepVerdict v = recentreOnNearestDifference(candidate, state, context.memory.imageWindow()))
        return *v;

    buildZoomedCadPlane(context, state);
    LazyZoomedPlanes zoomed(context, candidate, state);
    if (StepVerdict v = runFirstClassifier(context, candidate, state, zoomed)) return *v;
    // The second classifier isn't handed `zoomed`, so the planes have to be made ready before it
    // is called.
    zoomed.ready();
    if (StepVerdict v = runSecondClassifier(context, candidate, state)) return *v;
    // The last step returns a CascadeOutcome rather than an optional one, so a candidate that
    // passes every earlier check still gets a decision.
    return runClearanceStep(context, candidate, state);
}

}  // namespace tarvik
