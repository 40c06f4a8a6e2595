/*
 * Turns the first classifier's code into a step verdict: report it, end the candidate, or hand on
 * to the second classifier. The classifier works on the aligned windows and may ask for the
 * twice-scale planes, which are finished only on demand. Its offset reaches the state and the
 * candidate before the code is judged, and the special codes are sorted out before the general
 * test of reportable codes.
 */
#include "inspection/inspect/cascade/first_classifier.h"

#include "inspection/inspect/first_classifier/classifier.h"
#include "inspection/inspect/first_classifier/enclosed_void_check.h"
#include "inspection/inspect/windows/cad_lookups.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

constexpr int kRingsAfterClassifier = 100;

}  // namespace

StepVerdict runFirstClassifier(const InspectContext& context, CandidateState& candidate,
                               CascadeState& state, LazyZoomedPlanes& zoomed) {
    const InspectCall& call = context.call;
    const InspectSettings& settings = context.settings;
    InspectWorkMemory& memory = context.memory;
    // The plane pointers go in before the planes need be finished; the callback completes them
    // once the classifier asks.
    const int32_t code = classifyCandidate(
        memory.workArea(), memory.edgePoints(), memory.cadWindow(), memory.imageWindow(),
        memory.zoomedCadPlane(), memory.zoomedImagePlane(), candidate.featureClass,
        settings.params, state.bandX, state.bandY, &candidate.score, candidate.nearPadBackground,
        &state.classifierDx, &state.classifierDy, [&zoomed] { zoomed.ready(); });
    // Copied before any branch, so a report from here carries this offset.
    candidate.reportDx = state.classifierDx;
    candidate.reportDy = state.classifierDy;

    if (code == kFlawRegionDifference) {
        if (nearestCodeIsPadBackground(call.cad, call.cadWidth, call.cadStride, call.cadHeight,
                                       candidate.cadX + candidate.ox(),
                                       candidate.cadY + candidate.oy(), kRingsAfterClassifier))
            return CascadeOutcome::noReport();
        return CascadeOutcome::report(code);
    }
    if (code <= 0) return CascadeOutcome::noReport();
    if (code == kFlawEnclosedVoid) {
        const float threshold = settings.params[InspectParam::kEnclosedVoidRatio];
        // Written as a negation so that a NaN threshold also reports at once; 0.8 goes on to the
        // confirmation, 1.0 does not.
        if (!(threshold < 1.0f)) return CascadeOutcome::report(code);
        // The classifier may have found its code without calling the callback, so the planes are
        // finished here before they are read.
        zoomed.ready();
        if (checkEnclosedVoid(memory.workArea(), memory.zoomedCadPlane(),
                              memory.zoomedImagePlane(), threshold, &candidate.score,
                              settings.widthTable.entries, settings.widthTable.count))
            return CascadeOutcome::report(code);
        return std::nullopt;
    }
    // Has to precede the last test, which would end the candidate or report it instead of passing
    // it on.
    if (code == kFlawToSecondClassifier) return std::nullopt;
    return isReportedFlawCode(code) ? CascadeOutcome::report(code) : CascadeOutcome::noReport();
}

}  // namespace tarvik
