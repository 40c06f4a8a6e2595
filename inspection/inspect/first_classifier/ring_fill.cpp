/*
 * Compares a round pad with its CAD after painting both holes solid, which leaves the outlines to
 * be judged. The steps rewrite the work planes in place, and each depends on the state the one
 * before it leaves: areas are matched and regions differenced on two-level planes, and only then
 * are the planes blurred. The blurred planes give the shift at which the central square's
 * difference and edges are drawn. Widths measured there may set the pending code, and
 * finalDecision gives the result.
 */
#include "inspection/inspect/first_classifier/ring_fill.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/numeric.h"
#include "imaging/box_blur.h"
#include "imaging/morphology.h"
#include "imaging/seed_fill.h"
#include "imaging/template_match.h"
#include "inspection/inspect/checks/difference_regions.h"
#include "inspection/inspect/first_classifier/decisions.h"
#include "inspection/inspect/first_classifier/edge_maps.h"
#include "inspection/inspect/windows/window_edits.h"

namespace tarvik {

namespace {

constexpr float kCentreInHole = 3.0f;  // the window centre this near the hole lies in it
constexpr float kHoleMargin = 5.0f;
constexpr int kBlurRadius = 2;
constexpr int kCentralAt = 30, kCentralSide = 60;  // the central square of the planes
constexpr int kCentralLast = kCentralAt + kCentralSide - 1;
constexpr int kAlignStep = 3;
// The offsets are all odd, so 0 is never tried; (0, 0) comes back only when no score is above 0.
constexpr int kAlignOffsets[] = {-5, -3, -1, 1, 3, 5};

// Fills the hole of the pad around (cx, cy) (window coordinates) with 255,
// within a box of the hole's size plus a margin, kept to the inner area.
void fillHole(const FirstClassifierRun& run, uint8_t* plane, float cx, float cy, float r) {
    // For a hole at 60 with radius 10 the box starts at 45 with side 30, and the seed falls at 15
    // within it.
    int left = 0, top = 0, side = 0;
    if (!imaging::truncToInt(cx - r - kHoleMargin, left) ||
        !imaging::truncToInt(cy - r - kHoleMargin, top) ||
        !imaging::truncToInt((r + kHoleMargin) * 2.0f, side))
        return;
    left = std::max(left, run.bandX);
    top = std::max(top, run.bandY);
    // Clamping at the left or top moves the box without shrinking it, but at the right and bottom
    // it is cut: with a band of 10, a box starting at 100 is at most 10 wide.
    const int64_t width = std::min<int64_t>(side, int64_t(kWindowSide) - run.bandX - left);
    const int64_t height = std::min<int64_t>(side, int64_t(kWindowSide) - run.bandY - top);
    if (left < 0 || top < 0 || width < 1 || height < 1) return;
    int seedX = 0, seedY = 0;
    if (!imaging::truncToInt(cx - static_cast<float>(left), seedX) ||
        !imaging::truncToInt(cy - static_cast<float>(top), seedY))
        return;
    // Start and seed are relative to the box's corner, and the box's size bounds the fill.
    imaging::seedFillGray8(run.stack, plane + imaging::pixelOffset(left, top, kWindowSide),
                           int(width), kWindowSide, int(height), seedX, seedY, 255, nullptr);
}

struct PadArea {
    int perimeter = 0, area = 0;
};

PadArea areaOf(const uint8_t* plane) {
    PadArea a;
    a.perimeter = imaging::countTileBorder(plane);
    // Counts exact 255 only, so the area has to be taken before the blur.
    a.area = static_cast<int>(std::count(plane, plane + kWindowBytes, uint8_t{255}));
    return a;
}

void peel(const FirstClassifierRun& run, uint8_t* plane, int layers) {
    imaging::peelRegionGray8(run.stack, plane, kWindowSide, kWindowSide, kWindowSide, layers);
}

// The larger pad loses whole outline layers until the two areas nearly match.
void matchAreas(const FirstClassifierRun& run, const PadArea& image, const PadArea& cad) {
    // With CAD area 5000, CAD perimeter 200 and image area 4500, 500 / 200 gives 2 layers. The
    // test ensures at least one layer and no division by zero.
    if (cad.perimeter > 0 && cad.area - cad.perimeter >= image.area)
        peel(run, run.cadPlane(), (cad.area - image.area) / cad.perimeter);
    else if (image.perimeter > 0 && image.area - image.perimeter >= cad.area)
        peel(run, run.imagePlane(), (image.area - cad.area) / image.perimeter);
}

// The offset of the image's central square against the CAD's with the best
// squared-difference score above 0; (0, 0) when none is.
void alignCentralSquares(const FirstClassifierRun& run, int* ox, int* oy) {
    const ptrdiff_t at = imaging::pixelOffset(kCentralAt, kCentralAt, kWindowSide);
    const uint8_t* cad = run.cadPlane() + at;
    const uint8_t* image = run.imagePlane() + at;
    float best = 0.0f;
    *ox = 0;
    *oy = 0;
    for (const int x : kAlignOffsets) {
        for (const int y : kAlignOffsets) {
            const float s = imaging::matchTemplateScoreRotated(
                cad, kCentralSide, kWindowSide, kCentralSide, image, kCentralSide, kWindowSide,
                kCentralSide, float(kCentralAt + x), float(kCentralAt + y), kAlignStep, nullptr,
                0.0f, true, true);
            if (s > best) {
                best = s;
                *ox = x;
                *oy = y;
            }
        }
    }
}

}  // namespace

int32_t compareFilledPads(FirstClassifierRun& run, const CircleRecord& imageHole,
                          const CircleRecord& cadHole, const RingCodes& codes) {
    const float holeX = imageHole.x() + float(run.bandX), holeY = imageHole.y() + float(run.bandY);
    const float dx = float(kWindowCentre) - holeX, dy = float(kWindowCentre) - holeY;
    // With a hole radius of 12, a distance up to 15 ends here; filling would paint over or right
    // beside the window centre.
    if (std::sqrt(dx * dx + dy * dy) <= imageHole.r() + kCentreInHole) return finalDecision(run);

    fillHole(run, run.imagePlane(), holeX, holeY, imageHole.r());
    const PadArea image = areaOf(run.imagePlane());
    // The CAD plane holds the skeleton until now, so the full window is put back before its area
    // is taken.
    copyWindow(run.cadPlane(), run.cadWindow);
    fillHole(run, run.cadPlane(), cadHole.x() + float(run.bandX), cadHole.y() + float(run.bandY),
             cadHole.r());
    const PadArea cad = areaOf(run.cadPlane());
    matchAreas(run, image, cad);

    diffMaskRegions(run.stack, run.differencePlane(), run.cadPlane(), run.imagePlane(),
                    kWindowSide);
    imaging::boxBlurGray(run.imagePlane(), kWindowSide, kWindowSide, kWindowSide, kBlurRadius);
    imaging::boxBlurGray(run.cadPlane(), kWindowSide, kWindowSide, kWindowSide, kBlurRadius);

    int ox = 0, oy = 0;
    alignCentralSquares(run, &ox, &oy);
    drawDifferenceAndEdges(run, run.imagePlane(), run.cadPlane(), kCentralAt, kCentralLast, ox, oy);
    frameCadMaterial(run, run.cadPlane(), kCentralAt, kCentralLast);
    // Erosion followed by dilation drops difference specks thinner than two pixels and roughly
    // restores the size of the rest.
    imaging::erodeTile2x2(run.differencePlane());
    imaging::dilateTile2x2(run.differencePlane());

    const MeasuredWidths w = measureDifferenceWidths(run);
    if (w.extra > run.param(codes.extraLimit)) {
        run.pendingCode = codes.extra;
        run.setScore(w.extra);
        run.setOffset(w.posExtra[0], w.posExtra[1]);
    }
    // Tested after extra material, so that missing material replaces its code, score and offset
    // when both exceed their limits.
    if (w.missing > run.param(codes.missingLimit)) {
        run.pendingCode = codes.missing;
        run.setScore(w.missing);
        run.setOffset(w.posMissing[0], w.posMissing[1]);
    }
    return finalDecision(run);
}

}  // namespace tarvik
