/*
 * Checks the arguments, gathers them in one FirstClassifierRun and hands that to the stages in
 * turn. The stages communicate through the run: its planes, bands, score and pending results carry
 * over from one to the next. Their order therefore matters, as the hole stage reads planes it does
 * not fill itself, and the bands widened by the centre stage apply to those after it.
 */
#include "inspection/inspect/first_classifier/classifier.h"

#include <memory>

#include "inspection/inspect/first_classifier/centre.h"
#include "inspection/inspect/first_classifier/holes.h"
#include "inspection/inspect/first_classifier/line.h"
#include "inspection/inspect/first_classifier/ring.h"
#include "inspection/inspect/first_classifier/round_pad.h"
#include "inspection/inspect/first_classifier/run.h"
#include "inspection/inspect/first_classifier/widths.h"
#include "inspection/records.h"

namespace tarvik {

int32_t classifyCandidate(uint8_t* work, int32_t* edgePoints, uint8_t* cadWindow,
                          uint8_t* imageWindow, const uint8_t* cadZoom, const uint8_t* imageZoom,
                          int featureClass, const InspectParams& params, int bandX, int bandY,
                          float* score, bool nearPadBackground, int* offsetX, int* offsetY,
                          const std::function<void()>& readyZoom) {
    // Cleared before the other pointers are checked, so a rejected call returns 0 with a score of
    // 0 whenever score itself is given.
    if (score != nullptr) *score = 0.0f;
    if (work == nullptr || edgePoints == nullptr || cadWindow == nullptr ||
        imageWindow == nullptr || cadZoom == nullptr || imageZoom == nullptr || score == nullptr ||
        offsetX == nullptr || offsetY == nullptr)
        return 0;

    // Uninitialised scratch memory. The run keeps only the raw pointer, so this owner has to live
    // until the last stage returns.
    const std::unique_ptr<int16_t[]> stack(new int16_t[kClassifierStackInt16]);
    FirstClassifierRun run;
    run.work = work;
    run.cadWindow = cadWindow;
    run.imageWindow = imageWindow;
    run.cadZoom = cadZoom;
    run.imageZoom = imageZoom;
    run.readyZoom = &readyZoom;
    run.featureClass = featureClass;
    run.params = &params;
    // The run holds its own copy of the bands; widening them does not reach the caller's values.
    run.bandX = bandX;
    run.bandY = bandY;
    run.score = score;
    run.nearPadBackground = nearPadBackground;
    run.offsetX = offsetX;
    run.offsetY = offsetY;
    run.stack = stack.get();
    run.edgePoints = edgePoints;

    // The condition asks whether a code is present, not whether it is nonzero: a stage returning 0
    // ends the classification as no flaw, while std::nullopt passes on to the next stage.
    if (const StageOutcome code = runCentreStage(run)) return *code;
    if (const StageOutcome code = runRoundPadStage(run)) return *code;
    if (const StageOutcome code = runHoleStage(run)) return *code;
    switch (featureClass) {
        case kClassLine:
            return runLineStage(run);
        case kClassCircularPad:
            if (const StageOutcome code = runRingStage(run)) return *code;
            return runWidthStage(run);
        default:
            return runWidthStage(run);
    }
}

}  // namespace tarvik
