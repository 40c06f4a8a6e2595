/*
 * Measures the image piece at the window centre on scratch planes, so the aligned windows stay
 * available for a second try and for later stages. The first measurement picks a region-difference
 * code from its score. Only when it also reports a broken line are the bands widened, the windows
 * cleared to match and the measurement repeated. A break that persists takes precedence over the
 * code found first.
 */
#include "inspection/inspect/first_classifier/centre.h"

#include "inspection/inspect/checks/centre_regions.h"
#include "inspection/inspect/windows/window_edits.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

constexpr int kBandWidening = 10;
// A line broken near the centre shares code 1 with the empty window.
constexpr int32_t kLineBrokenAtCentre = kFlawEmpty;

struct CentreMeasure {
    float score = 0.0f;
    bool lineBroken = false;
    int pos[2] = {kWindowCentre, kWindowCentre};
};

// measureCentreRegion on fresh copies of the two windows.
CentreMeasure measure(const FirstClassifierRun& run) {
    copyWindow(run.imagePlane(), run.imageWindow);
    copyWindow(run.cadPlane(), run.cadWindow);
    CentreMeasure m;
    measureCentreRegion(run.stack, run.imagePlane(), run.cadPlane(), run.bandX, run.bandY,
                        run.featureClass == kClassLine, &m.lineBroken, m.pos, &m.score);
    return m;
}

}  // namespace

StageOutcome runCentreStage(FirstClassifierRun& run) {
    const CentreMeasure first = measure(run);

    int32_t code = 0;
    // A score of 0 gives no code, even with a threshold below 0.
    if (first.score > 0.0f) {
        if (run.featureClass == kClassLine) {
            if (first.score > run.param(InspectParam::kLineRegionDifference))
                code = kFlawLineRegionDifference;
        } else if (first.score > run.param(InspectParam::kRegionDifference)) {
            code = kFlawRegionDifference;
        }
        if (code != 0) run.setScore(first.score);
    }

    if (first.lineBroken) {
        // The widened bands hold for every later stage.
        run.bandX += kBandWidening;
        run.bandY += kBandWidening;
        // The clearing goes to the windows, not the planes, because measure() refills the planes
        // from them. It has to follow the widening: bands of 4 are cleared as 14.
        clearWindowBorder(run.imageWindow, kWindowSide, run.bandX, run.bandY);
        clearWindowBorder(run.cadWindow, kWindowSide, run.bandX, run.bandY);
        const CentreMeasure second = measure(run);
        if (second.lineBroken) {
            if (run.nearPadBackground) return kFlawNone;
            run.setOffset(second.pos[0], second.pos[1]);
            return kLineBrokenAtCentre;
        }
    }

    // Reached when the line is whole, or whole again after the widening. The code still rests on
    // the first measurement; second.score is not consulted.
    if (code != 0) return code;
    return std::nullopt;
}

}  // namespace tarvik
