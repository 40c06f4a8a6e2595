// Wenlo's extern "C" layer: checks the host's arguments, catches every
// exception and calls one internal function per export.
#include "wenlo.h"

#include "base/guarded_call.h"
#include "codereader/fast_blur.h"
#include "codereader/region_scanner.h"

static_assert(sizeof(RoiRect) == 16, "RoiRect is four int32");
static_assert(sizeof(CodeHit) == 20, "CodeHit is five floats");

extern "C" {

int scanPreciseWithROIs(const uint8_t* image, int width, int stride, int height,
                        const RoiRect* rois, CodeHit* hits, int roiCount) {
    return imaging::guardedCall(0, [&] {
        return wenlo::scanRegions(image, width, stride, height, rois, hits, roiCount);
    });
}

void FastBlurGray8(uint8_t* image, int width, int stride, int height, int radius) {
    imaging::guardedCall([&] { wenlo::fastBlurGray8(image, width, stride, height, radius); });
}

}  // extern "C"
