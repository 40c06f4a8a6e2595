/*
 * Tries the outcomes for a line in a fixed order and stops at the first that applies, taking the
 * CAD point, width, border flags and void marker from the hole stage and leaving the image plane
 * as a skeleton.
 */
#include "inspection/inspect/first_classifier/line.h"

#include "inspection/inspect/first_classifier/decisions.h"
#include "inspection/inspect/windows/window_tests.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

constexpr float kNearImageSkeleton = 5.0f;
constexpr double kWidthGuard = 0.01;

}  // namespace

int32_t runLineStage(FirstClassifierRun& run) {
    // The image plane holds the image window with its enclosed holes filled.
    const uint8_t* skeleton = run.imagePlane();
    // skeleton points at this same plane, so the image searches below read the thinned result.
    makeHalfWidthSkeleton(run.imagePlane());

    int x = 0, y = 0;
    float distance = 0.0f;
    if (run.cadLineEnd) {
        nearestSetPixelValue(skeleton, kWindowCentre, kWindowCentre, &x, &y, &distance, false);
        if (isLineEndAt(skeleton, x, y)) return finalDecision(run);
    }

    nearestSetPixelValue(skeleton, run.sx, run.sy, &x, &y, &distance, false);
    int wLine = run.wCad;
    if (distance > kNearImageSkeleton) {
        int cx = 0, cy = 0;
        float cadDistance = 0.0f;
        // CAD plane values are half-widths, so a nearest value of 6 gives a line width of 12.
        wLine = 2 * nearestSetPixelValue(run.cadPlane(), x, y, &cx, &cy, &cadDistance, false);
    }

    if (borderTestHits(run)) {
        run.setScore(run.param(InspectParam::kZoomedExtraWidth));
        return kFlawZoomedExtraWidth;
    }
    if (run.hasVoid()) {
        run.setScore(run.voidMarker);
        return kFlawEnclosedVoid;
    }
    run.setScore(static_cast<float>(wLine + kWidthGuard));
    return kFlawToSecondClassifier;
}

}  // namespace tarvik
