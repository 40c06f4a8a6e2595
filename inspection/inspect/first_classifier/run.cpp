/*
 * Thins the plane in place before weighting it, because the half-widths belong on the strokes that
 * thinning leaves.
 */
#include "inspection/inspect/first_classifier/run.h"

#include "imaging/thinning.h"
#include "inspection/inspect/windows/skeleton_tools.h"

namespace tarvik {

void makeHalfWidthSkeleton(uint8_t* plane) {
    imaging::thinBinaryGray8(plane, kWindowSide, kWindowSide, kWindowSide);
    weightObliqueEdges(plane, kWindowSide, kWindowSide, kWindowSide);
}

}  // namespace tarvik
