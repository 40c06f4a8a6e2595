// The local corrections of the registration: each tile of a 5x5 division of
// the inspected image, enlarged by 15 columns and vMargin rows each way, is
// searched for its own offset over the blurred CAD around the registered
// origin. A tile with too little material, or without a clear best above
// 0.9, keeps (0, 0).
#pragma once

#include "inspection/suspect_search/full_scale_registration.h"
#include "inspection/suspect_search/search_state.h"

namespace tarvik {

// Fills all 25 pairs of *grid, using the origin of `at`.
void findTileCorrections(const SuspectSearch& search, const BlurredImages& blurred,
                         const Registration& at, TileOffsetGrid* grid);

}  // namespace tarvik
