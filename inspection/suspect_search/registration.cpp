// The registration stage: coarse offset on the reduced maps, full-scale
// refinement and clamping, tile corrections; the results go to the caller's
// origin, score and (when asked for) tile grid.
#include "inspection/suspect_search/coarse_registration.h"
#include "inspection/suspect_search/full_scale_registration.h"
#include "inspection/suspect_search/stages.h"
#include "inspection/suspect_search/tile_corrections.h"

namespace tarvik {

void registerInspectedImage(SuspectSearch& search) {
    MapOffset coarse;
    int DX = 0, DY = 0;
    if (findCoarseOffset(search.prepared.maps, search.setCount, search.settings.verticalMargin,
                         search.settings.exhaustive, &coarse)) {
        DX = 6 * coarse.dx;
        DY = 6 * coarse.dy;
    }
    const BlurredImages blurred = blurForRegistration(search, search.scratch.plane(kWorkPlaneA),
                                                      search.scratch.plane(kWorkPlaneB));
    Registration& r = search.registration;
    refineAtFullScale(search, blurred, DX, DY, &r);
    findTileCorrections(search, blurred, r, &r.tiles);

    const SuspectSearchCall& c = search.call;
    c.origin[0] = r.origin[0];
    c.origin[1] = r.origin[1];
    *c.score = r.score;
    if (c.tileOffsets) *c.tileOffsets = r.tiles;
}

}  // namespace tarvik
