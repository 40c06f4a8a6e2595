#include "inspection/inspect/first_classifier/run.h"

#include <cstring>

#include "imaging/thinning.h"
#include "inspection/inspect/windows/skeleton_tools.h"

namespace tarvik {

void copyWindow(uint8_t* dst, const uint8_t* src) { std::memcpy(dst, src, kWindowBytes); }

void makeHalfWidthSkeleton(uint8_t* plane) {
    imaging::thinBinaryGray8(plane, kWindowSide, kWindowSide, kWindowSide);
    weightObliqueEdges(plane, kWindowSide, kWindowSide, kWindowSide);
}

}  // namespace tarvik
