// Wenlo's extern "C" layer: checks the host's arguments, catches every
// exception and calls one internal function per export.
#include "wenlo.h"

#include "base/guarded_call.h"
#include "base/numeric.h"
#include "codereader/fast_blur.h"
#include "codereader/region_scanner.h"

// Callers pass these structs as plain arrays, so a changed size would misplace every element after
// the first.
static_assert(sizeof(RoiRect) == 16, "RoiRect is four int32");
static_assert(sizeof(CodeHit) == 20, "CodeHit is five floats");

// Hits are packed from the front, so hits[i] need not belong to rois[i]. The caller provides room
// for roiCount hits; 0 means nothing read, rejected arguments or a caught exception.
extern "C" WENLO_API int scanPreciseWithROIs(const uint8_t* image, int width, int stride,
                                             int height, const RoiRect* rois, CodeHit* hits,
                                             int roiCount) {
    return imaging::guardedCall(0, [&] {
        if (!imaging::isUsableImage(image, width, stride, height) || rois == nullptr ||
            hits == nullptr || roiCount < 1)
            return 0;
        return wenlo::scanRegions(image, width, stride, height, rois, hits, roiCount);
    });
}

extern "C" WENLO_API void FastBlurGray8(uint8_t* image, int width, int stride, int height,
                                        int radius) {
    imaging::guardedCall([&] {
        // The blur expects a radius of at least 1, so a smaller one returns with the pixels
        // unchanged.
        if (!imaging::isUsableImage(image, width, stride, height) || radius < 1) return;
        wenlo::fastBlurGray8(image, width, stride, height, radius);
    });
}
