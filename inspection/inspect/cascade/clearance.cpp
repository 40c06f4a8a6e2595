/*
 * Last step of the cascade: it rebuilds the two-level windows, edits them and hands them to
 * checkLineClearance, whose code decides between a report and none. It relies on the zoomed CAD
 * plane built earlier in the cascade and on the bands and seeds kept in CascadeState.
 */
#include "inspection/inspect/cascade/clearance.h"

#include "imaging/resample.h"
#include "imaging/seed_fill.h"
#include "inspection/inspect/cascade/cuts.h"
#include "inspection/inspect/cascade/windows.h"
#include "inspection/inspect/checks/clearance_check.h"
#include "inspection/inspect/checks/difference_regions.h"
#include "inspection/inspect/windows/geometry.h"
#include "inspection/inspect/windows/window_edits.h"

namespace tarvik {

CascadeOutcome runClearanceStep(const InspectContext& context, CandidateState& candidate,
                                const CascadeState& state) {
    InspectWorkMemory& memory = context.memory;
    const InspectSettings& settings = context.settings;
    uint8_t* cad = memory.cadWindow();
    uint8_t* image = memory.imageWindow();

    // The raw cut carries no alignment, so the shift has to be applied again below. With material
    // at the centre the CAD window was moved instead, and the image stays put.
    copyWindow(image, memory.rawImageWindow());
    makeTwoLevel(cad);
    makeTwoLevel(image);
    if (!candidate.centreMaterial)
        imaging::shiftGray(image, kWindowSide, kWindowSide, kWindowSide, float(candidate.dx),
                           float(candidate.dy), 0);
    clearBands(context, state);
    diffMaskRegions(memory.fillScratch(), memory.workPlane(0), cad, image, kWindowSide);

    // Seeds are x, y pairs, at most ten, and the first negative coordinate ends the list: 40, 52,
    // -1, -1 gives one fill.
    if (state.low)
        for (int k = 0; k < 10; ++k) {
            const int x = state.seeds[2 * k], y = state.seeds[2 * k + 1];
            if (x < 0 || y < 0) break;
            imaging::seedFillGray8(memory.fillScratch(), image, kWindowSide, kWindowSide,
                                   kWindowSide, x, y, 0, nullptr);
        }

    const int code = checkLineClearance(memory.fillScratch(), memory.zoomedCadPlane(), cad, image,
                                        settings.params, &candidate.score,
                                        settings.widthTable.entries, settings.widthTable.count);
    // Only a positive code is reported; zero or a negative code ends the candidate without a
    // report.
    if (code > 0) return CascadeOutcome::report(code);
    return CascadeOutcome::noReport();
}

}  // namespace tarvik
