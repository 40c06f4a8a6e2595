// The coarse registration: the image map slides over the CAD map (both at
// one sixth of the size) within the search range around the map centres;
// the 15 best positions are refined in their 3x3 neighbourhoods, a close
// second is weighed against the best, and a weak correlation at the winner
// is improved by hill-climbing.
#pragma once

#include <cstdint>

#include "inspection/suspect_search/candidate_map.h"
#include "inspection/suspect_search/search_state.h"

namespace tarvik {

// The search range in map pixels: dx in -hx .. hx, dy in -hy .. hy; empty
// when either is negative.
struct CoarseRange {
    int hx = -1, hy = -1;
};
CoarseRange coarseRange(const ReducedMaps& maps, int verticalMargin);

// Finds the offset of the image map's centre from the CAD map's centre, in
// map pixels. Returns false when there is no coarse result: 1000 or fewer
// material pixels, an empty range, flat scores or a best position on a
// corner of the range. Inverts the image-mask map when it runs the
// correlation check.
bool findCoarseOffset(ReducedMaps& maps, int64_t setCount, int verticalMargin, bool exhaustive,
                      MapOffset* offset);

}  // namespace tarvik
