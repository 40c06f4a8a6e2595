/*
 * Judges the candidate a second time, on the twice-scale planes together with a freshly cut window
 * of raw CAD codes. The enclosed difference regions are filled first, then both planes are copied,
 * and the classifier gets the planes and the copies. Its offset replaces the one from the first
 * classifier and also locates the pad look that can drop a code. What remains decides between a
 * report, the clearance check and the end of the candidate.
 */
#include "inspection/inspect/cascade/second_classifier.h"

#include <cstring>

#include "imaging/resample.h"
#include "inspection/inspect/cascade/cuts.h"
#include "inspection/inspect/checks/difference_regions.h"
#include "inspection/inspect/second_classifier/classifier.h"
#include "inspection/inspect/windows/cad_lookups.h"
#include "inspection/inspect/windows/geometry.h"
#include "inspection/inspect/work_memory.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

constexpr int kPadLookMargin = 5;
constexpr double kClearanceCheckFrom = 0.01;

// Extra material and widening are not flaws next to a pad.
bool droppedNextToPad(int32_t code, const InspectCall& call, int x, int y) {
    if (code != kFlawZoomedExtraRatio && code != kFlawZoomedExtraWidth && code != kFlawLineWider)
        return false;
    // The pixel search is given no plane size, so the point must keep its distance from the edges.
    // With a CAD width of 1000, x may run from 6 to 994; nearer to an edge the code stands without
    // a look for a pad.
    const bool inside = x > kPadLookMargin && x < call.cadWidth - kPadLookMargin &&
                        y > kPadLookMargin && y < call.cadHeight - kPadLookMargin;
    return inside && findPixelNear(call.cad, call.cadStride, x, y);
}

}  // namespace

StepVerdict runSecondClassifier(const InspectContext& context, CandidateState& candidate,
                                CascadeState& state) {
    const InspectCall& call = context.call;
    const InspectSettings& settings = context.settings;
    InspectWorkMemory& memory = context.memory;

    // Earlier steps edit the CAD window in place, and the region comparison leaves a single piece
    // in it, so the codes are taken from the CAD again.
    uint8_t* cadCodes = memory.cadWindow();
    cutWindow(call.cad, call.cadWidth, call.cadStride, call.cadHeight, cadCodes, kWindowSide,
              candidate.cadX - kWindowCentre, candidate.cadY - kWindowCentre);
    // Repeats the shift of the window preparation. Without centre material the image was moved
    // instead, and the CAD cut already lies right.
    if (candidate.centreMaterial)
        imaging::shiftGray(cadCodes, kWindowSide, kWindowSide, kWindowSide, float(-candidate.dx),
                           float(-candidate.dy), 0);

    diffMaskRegions(memory.fillScratch(), memory.workPlane(0), memory.zoomedCadPlane(),
                    memory.zoomedImagePlane(), kPlaneSide);
    // The copies must follow the fill, which changes the image plane and uses work plane 0 as
    // scratch.
    std::memcpy(memory.workPlane(0), memory.zoomedCadPlane(), kPlaneBytes);
    std::memcpy(memory.workPlane(1), memory.zoomedImagePlane(), kPlaneBytes);

    // Bands are counted in window pixels and the planes have twice the scale, so a band of 7 is
    // passed as 14.
    int32_t code = secondClassifierCode(
        memory.workPlane(2), memory.edgePoints(), cadCodes, memory.zoomedCadPlane(),
        memory.zoomedImagePlane(), memory.workPlane(0), memory.workPlane(1), settings.params,
        2 * state.bandX, 2 * state.bandY, &candidate.score, settings.widthTable.entries,
        settings.widthTable.count, settings.widthFactorFraction, &state.classifierDx,
        &state.classifierDy, settings.limits[InspectLimit::kThinCadWidth],
        settings.limits[InspectLimit::kThinImageWidth]);
    candidate.reportDx = state.classifierDx;
    candidate.reportDy = state.classifierDy;

    // A dropped code counts as no finding, so the candidate can still reach the clearance check.
    if (droppedNextToPad(code, call, candidate.cadX + state.classifierDx,
                         candidate.cadY + state.classifierDy))
        code = 0;
    if (code != 0)
        return isReportedFlawCode(code) ? CascadeOutcome::report(code) : CascadeOutcome::noReport();
    // Compared as double: a float setting of 0.01 widens to slightly less than 0.01 and so ends
    // the candidate.
    if (double(settings.params[InspectParam::kClearanceNarrowing]) > kClearanceCheckFrom)
        return std::nullopt;
    return CascadeOutcome::noReport();
}

}  // namespace tarvik
