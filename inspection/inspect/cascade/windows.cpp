/*
 * Brings the CAD and image windows into register and blanks the borders where they cannot be
 * compared. The shift comes first, then the bands are computed and cleared in both windows, and
 * only then is the CAD window cleaned and its centre region judged. The bands stay in the state,
 * where later steps read and widen them.
 */
#include "inspection/inspect/cascade/windows.h"

#include <cstdlib>

#include "imaging/resample.h"
#include "inspection/inspect/checks/region_comparison.h"
#include "inspection/inspect/windows/geometry.h"
#include "inspection/inspect/windows/window_edits.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

// Window columns (or rows) beyond the test image's edge on one axis.
int32_t beyondImage(int32_t centre, int size) {
    // Both ends can add up: an image smaller than the window gives 2 * kWindowCentre - size for
    // any centre inside it. A window wholly within the image gives 0.
    int32_t band = 0;
    if (centre < kWindowCentre) band += kWindowCentre - centre;
    if (centre + kWindowCentre > size) band += centre + kWindowCentre - size;
    return band;
}

}  // namespace

void computeBands(const CandidateState& candidate, int imgWidth, int imgHeight,
                  CascadeState& state) {
    // Assigned, not added, so any earlier widening is lost. A dx of -4 with 7 columns beyond the
    // image gives 11, cleared at both the left and the right edge.
    state.bandX = std::abs(candidate.dx) + beyondImage(candidate.imgX, imgWidth);
    state.bandY = std::abs(candidate.dy) + beyondImage(candidate.imgY, imgHeight);
}

void clearBands(const InspectContext& context, const CascadeState& state) {
    clearWindowBorder(context.memory.imageWindow(), kWindowSide, state.bandX, state.bandY);
    clearWindowBorder(context.memory.cadWindow(), kWindowSide, state.bandX, state.bandY);
}

void prepareCascadeWindows(const InspectContext& context, CandidateState& candidate,
                           CascadeState& state) {
    InspectWorkMemory& memory = context.memory;
    // Only one window moves, and the signs are opposite: with dx 3 the CAD moves by -3 or the
    // image by 3, which gives the same relative position.
    if (candidate.centreMaterial)
        imaging::shiftGray(memory.cadWindow(), kWindowSide, kWindowSide, kWindowSide,
                           float(-candidate.dx), float(-candidate.dy), 0);
    else
        imaging::shiftGray(memory.imageWindow(), kWindowSide, kWindowSide, kWindowSide,
                           float(candidate.dx), float(candidate.dy), 0);

    computeBands(candidate, context.call.imgWidth, context.call.imgHeight, state);
    clearBands(context, state);
    scanWindowRuns(memory.cadWindow(), state.bandX, state.bandY);

    // Tested on the cleaned CAD window, and only for class 0; other classes skip the call and keep
    // their class.
    if (candidate.featureClass == kClassOther &&
        checkCadRegionAtCentre(memory.fillScratch(), memory.scratchWindow(0), memory.cadWindow(),
                               context.settings.limits[InspectLimit::kClass4Reach]))
        candidate.featureClass = kClassAcceptedOther;
}

}  // namespace tarvik
