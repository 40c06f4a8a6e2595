// Exports of the GPU warm-up, the colour-image shear and the circle
// searches.
#include "tarvik.h"

#include <cstddef>

#include "base/guarded_call.h"
#include "base/numeric.h"
#include "inspection/gpu_gate.h"
#include "inspection/periphery/circle_search.h"
#include "inspection/periphery/gpu_warm_up.h"
#include "inspection/periphery/skew_in_place.h"

// FoundCircle crosses the C interface as a plain array, so its layout is part of the contract: the
// votes of record i lie at byte 16 * i + 12. A changed field breaks the build here instead of
// shifting what callers read.
static_assert(sizeof(FoundCircle) == 16);
static_assert(offsetof(FoundCircle, x) == 0);
static_assert(offsetof(FoundCircle, y) == 4);
static_assert(offsetof(FoundCircle, radius) == 8);
static_assert(offsetof(FoundCircle, votes) == 12);
static_assert(alignof(FoundCircle) == 4);

extern "C" TARVIK_API float PrebuildCudaEnv(void) {
    return imaging::guardedCall(
        0.0f, [] { return tarvik::prebuildGpu(tarvik::processGpuGate(), nullptr); });
}

// skewImageInPlace checks the call itself too, for its own callers.
extern "C" TARVIK_API void skewDIB(uint8_t* img, int width, int stride, int height, int shift,
                                   bool useGpu) {
    imaging::guardedCall([&] {
        // Only a call that will shear something sets the GPU up.
        if (!tarvik::isShearable(img, width, stride, height, shift)) return;
        // The set-up has to come before isCudaReady is read below, because useGpu may be passed on
        // as true only once the environment is built.
        if (useGpu) tarvik::setUpGpuOnce();
        tarvik::skewImageInPlace(img, width, stride, height, shift,
                                 useGpu && tarvik::isCudaReady());
    });
}

extern "C" TARVIK_API int findCircles(const uint8_t* img, int width, int stride, int height,
                                      int rMax, int rMin, int minVotes, FoundCircle* out,
                                      int maxCircles) {
    return imaging::guardedCall(0, [&] {
        // findCirclesInto checks neither the image, out nor maxCircles, so its preconditions are
        // enforced here; a refused call returns 0, the same as a search without circles.
        if (!imaging::isUsableImage(img, width, stride, height) || out == nullptr ||
            maxCircles < 1)
            return 0;
        return tarvik::findCirclesInto(img, width, stride, height, rMax, rMin, minVotes, out,
                                       maxCircles);
    });
}

extern "C" TARVIK_API void test(const uint8_t* img, int width, int stride, int height) {
    imaging::guardedCall([&] {
        if (!imaging::isUsableImage(img, width, stride, height)) return;
        // The count is dropped and img is const, so the caller gets no result back.
        tarvik::searchCirclesFalling(img, width, stride, height);
    });
}
