/*
 * Measures at twice scale how far image material departs from the CAD, and turns the result into a
 * flaw code. runWidthStage has the zoomed planes cropped into the window-sized image and CAD
 * planes, reads extra and missing widths off an eroded difference mask, and lets judgeWidths hold
 * them against the limits of the feature class. Rectangular pads without a verdict go on to
 * checkPadWidth, which refills the same planes at window scale. What is still open goes to
 * finalDecision. The planes in FirstClassifierRun are shared working space, so the order of the
 * steps matters.
 */
#include "inspection/inspect/first_classifier/widths.h"

#include <cmath>
#include <limits>

#include "imaging/crops.h"
#include "inspection/inspect/checks/difference_regions.h"
#include "inspection/inspect/first_classifier/decisions.h"
#include "inspection/inspect/first_classifier/edge_maps.h"
#include "inspection/inspect/windows/geometry.h"
#include "inspection/inspect/windows/window_edits.h"
#include "inspection/inspect/windows/window_tests.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

constexpr int kLast = kWindowSide - 1;
constexpr int kZoomCropAt = kPlaneSide / 4;  // the central 120x120 of a 240x240 plane
// In window pixels: a measured width of one zoomed pixel halves to 0.5 and does not pass the
// strict comparison.
constexpr float kWidthFound = 0.5f;
constexpr float kNearImageSkeleton = 5.0f;

// Zoomed pixels are half a window pixel.
struct WindowWidths {
    // In zoomed pixels, positions included; the two floats below hold the same widths in window
    // pixels.
    MeasuredWidths measured;
    float extra = 0.0f, missing = 0.0f;
};

// Integer division drops the half pixel towards zero: 7 zoomed pixels right of the centre give 3,
// 7 to the left give -3.
void setHalvedOffset(const FirstClassifierRun& run, const int pos[2]) {
    *run.offsetX = (pos[0] - kWindowCentre) / 2;
    *run.offsetY = (pos[1] - kWindowCentre) / 2;
}

WindowWidths measureZoomedWidths(FirstClassifierRun& run) {
    run.readyZoomedPlanes();
    imaging::cropGray(run.imageZoom, kPlaneSide, kPlaneSide, kPlaneSide, run.imagePlane(),
                      kWindowSide, kWindowSide, kWindowSide, kZoomCropAt, kZoomCropAt);
    imaging::cropGray(run.cadZoom, kPlaneSide, kPlaneSide, kPlaneSide, run.cadPlane(), kWindowSide,
                      kWindowSide, kWindowSide, kZoomCropAt, kZoomCropAt);
    // Compares the two crops, so both must be in place, and must run before the edges are drawn
    // into the difference.
    diffMaskRegions(run.stack, run.differencePlane(), run.cadPlane(), run.imagePlane(),
                    kWindowSide);
    drawDifferenceAndEdges(run, run.imagePlane(), run.cadPlane(), 1, kLast - 1, 0, 0);
    frameCadMaterial(run, run.cadPlane(), 0, kLast);
    // Last change to the mask before it is measured; one pixel here is half a window pixel.
    erodeOnePixel(run.differencePlane(), kWindowSide, kWindowSide, kWindowSide);
    WindowWidths w;
    w.measured = measureDifferenceWidths(run);
    // A measured 5 zoomed pixels become 2.5 window pixels, the unit the limits are compared in.
    w.extra = w.measured.extra / 2.0f;
    w.missing = w.measured.missing / 2.0f;
    return w;
}

struct ClassCodes {
    int32_t extra, missing;
    InspectParam extraLimit, missingLimit;
    bool borderScoreIsLimit;  // a border hit scores the extra limit, else the extra width
};

// Codes of the width tests per class; false for classes without them.
bool classCodes(int featureClass, ClassCodes& c) {
    switch (featureClass) {
        case kClassOther:
            c = {kFlawOtherExtra, kFlawOtherMissing, InspectParam::kOtherExtra,
                 InspectParam::kOtherMissing, false};
            return true;
        case kClassAcceptedOther:
            c = {kFlawClass4Extra, kFlawClass4Missing, InspectParam::kClass4Extra,
                 InspectParam::kClass4Missing, false};
            return true;
        case kClassRectangularPad:
            c = {kFlawRectPadExtra, kFlawRectPadMissing, InspectParam::kRectPadExtra,
                 InspectParam::kRectPadMissing, true};
            return true;
        case kClassCircularPad:
            c = {kFlawRoundPadExtra, kFlawRoundPadMissing, InspectParam::kRoundPadExtra,
                 InspectParam::kRoundPadMissing, true};
            return true;
        // c is left as it was, so a caller must test the result before using the codes.
        default:
            return false;
    }
}

// The first hit decides, in the order border, extra, missing. Without a hit this function sets
// neither score nor offset, and the stage carries on.
StageOutcome judgeWidths(FirstClassifierRun& run, const WindowWidths& w) {
    ClassCodes c{};
    if (!classCodes(run.featureClass, c)) return std::nullopt;
    // A border hit is reported as extra material even when only the missing width led here, and
    // this branch sets no offset. For the two pad classes the score is the limit itself; for the
    // others it is the measured extra width, which may lie below the limit.
    if (borderTestHits(run)) {
        run.setScore(c.borderScoreIsLimit ? run.param(c.extraLimit) : w.extra);
        return c.extra;
    }
    if (w.extra >= run.param(c.extraLimit)) {
        run.setScore(w.extra);
        setHalvedOffset(run, w.measured.posExtra);
        return c.extra;
    }
    // Reached only when extra stays under its limit, so a window that breaks both limits is
    // reported as extra.
    if (w.missing >= run.param(c.missingLimit)) {
        run.setScore(w.missing);
        setHalvedOffset(run, w.measured.posMissing);
        return c.missing;
    }
    return std::nullopt;
}

// The pad's width in the image against the CAD, read off half-width
// skeletons near the CAD skeleton point.
StageOutcome checkPadWidth(FirstClassifierRun& run) {
    uint8_t* image = run.imagePlane();
    copyWindow(image, run.imageWindow);
    // Needs the full image window; the next call turns that plane into a skeleton in place.
    diffMaskRegions(run.stack, run.differencePlane(), run.cadWindow, image, kWindowSide);
    makeHalfWidthSkeleton(image);

    int ix = 0, iy = 0;
    float distance = 0.0f;
    // Skeleton pixels carry the half-width, hence the doubling: a value of 12 reads as a width of
    // 24. The search starts at the CAD skeleton point and leaves the image point in ix, iy.
    const int wImage = 2 * nearestSetPixelValue(image, run.sx, run.sy, &ix, &iy, &distance, true);
    int wPad = run.wCad;
    // Beyond 5 pixels the image point no longer corresponds to the place where wCad was taken, so
    // the CAD width is read again at the CAD skeleton point nearest to the image point.
    if (distance > kNearImageSkeleton) {
        copyWindow(run.cadPlane(), run.cadWindow);
        makeHalfWidthSkeleton(run.cadPlane());
        int px = 0, py = 0;
        float padDistance = 0.0f;
        wPad = 2 * nearestSetPixelValue(run.cadPlane(), ix, iy, &px, &py, &padDistance, true);
    }

    // With wImage 24 and wPad 30, a is 3, half is 15 and the ratio is 0.2.
    const float a = std::fabs(static_cast<float>(wImage - wPad)) * 0.5f;
    const float half = static_cast<float>(wPad) * 0.5f;
    // No CAD width: any difference is an unbounded ratio, none is no change.
    const float ratio = half != 0.0f ? a / half
                        : a > 0.0f   ? std::numeric_limits<float>::infinity()
                                     : 0.0f;
    // The absolute change goes first, so a pad that breaks both limits gets this code with a score
    // in pixels; the ratio code below scores the ratio.
    if (a >= run.param(InspectParam::kRectPadHalfWidth)) {
        run.setScore(a);
        return kFlawRectPadHalfWidth;
    }
    if (ratio >= run.param(InspectParam::kRectPadWidthRatio)) {
        run.setScore(ratio);
        return kFlawRectPadWidthRatio;
    }
    return std::nullopt;
}

}  // namespace

int32_t runWidthStage(FirstClassifierRun& run) {
    const WindowWidths w = measureZoomedWidths(run);
    // When neither width exceeds half a pixel, judgeWidths is skipped, and its border test with
    // it.
    if (w.extra > kWidthFound || w.missing > kWidthFound) {
        if (const StageOutcome code = judgeWidths(run, w)) return *code;
    }
    // Also reached when the widths were judged and stayed within their limits.
    if (run.featureClass == kClassRectangularPad) {
        if (const StageOutcome code = checkPadWidth(run)) return *code;
    }
    return finalDecision(run);
}

}  // namespace tarvik
