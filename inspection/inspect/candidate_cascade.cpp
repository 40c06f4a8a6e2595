// The library's candidate check cascade: the checks run in a fixed order,
// from cheap tests on the 120x120 windows to the classifiers on the
// twice-scale planes, and the first that reaches a verdict ends the
// candidate.
#include "inspection/inspect/candidate_cascade.h"

#include "inspection/inspect/candidate_cascade_arc.h"
#include "inspection/inspect/candidate_cascade_regions.h"
#include "inspection/inspect/candidate_cascade_state.h"
#include "inspection/inspect/candidate_cascade_window_checks.h"
#include "inspection/inspect/candidate_cascade_windows.h"
#include "inspection/inspect/candidate_cascade_zoom.h"

namespace tarvik {

CascadeOutcome checkCandidate(const InspectContext& context, CandidateState& candidate) {
    CascadeState state;
    runArcCheck(context, candidate);
    prepareCascadeWindows(context, candidate, state);
    if (StepVerdict v = checkRingHoleStep(context, candidate)) return *v;

    candidate.reportDx = candidate.reportDy = 0;
    state.classifierDx = state.classifierDy = 0;
    if (StepVerdict v = checkSplit(context, candidate, state)) return *v;
    if (StepVerdict v = checkEmpty(context, candidate)) return *v;
    if (StepVerdict v = isolateCentrePiece(context, candidate, state)) return *v;

    applyWidthGuard(context, candidate);
    if (StepVerdict v = compareCandidateRegions(context, candidate, state)) return *v;
    if (StepVerdict v = recentreOnNearestDifference(candidate, state, context.memory.imageWindow()))
        return *v;

    buildZoomedPlanes(context, candidate, state);
    return CascadeOutcome::noReport();
}

}  // namespace tarvik
