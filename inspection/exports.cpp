// Tarvik's extern "C" layer: checks the host's arguments, catches every
// exception and calls one internal function per export.
#include "tarvik.h"

#include <cstring>

#include "base/guarded_call.h"
#include "base/numeric.h"
#include "gpu_gate.h"
#include "gpu_or_cpu.h"
#include "imaging/crops.h"
#include "imaging/subimage.h"
#include "library_texts.h"

extern "C" {

// ---- Library entry: texts, rotated sub-images, copy -------------------------

const char* getLastError(void) { return tarvik::lastErrorText(); }

void getSubGray(const uint8_t* src, int srcWidth, int srcStride, int srcHeight, uint8_t* dst,
                int dstWidth, int dstStride, int dstHeight, float centreX, float centreY,
                float angleDeg, bool useGpu) {
    imaging::guardedCall([&] {
        // Both images are checked before the GPU is touched, so a call with bad arguments never
        // uses up the one set-up attempt of the process.
        if (!imaging::isUsableImage(src, srcWidth, srcStride, srcHeight) ||
            !imaging::isUsableImage(dst, dstWidth, dstStride, dstHeight))
            return;
        // Has to run before isCudaReady is read below. The first caller waits for the set-up; a
        // call arriving meanwhile returns at once, still finds the GPU not ready and takes the CPU
        // path.
        if (useGpu) tarvik::setUpGpuOnce();
        tarvik::subGrayBilinear(src, srcWidth, srcStride, srcHeight, dst, dstWidth, dstStride,
                                dstHeight, centreX, centreY, angleDeg,
                                useGpu && tarvik::isCudaReady());
    });
}

void getSubGrayNearest(const uint8_t* src, int srcWidth, int srcStride, int srcHeight,
                       uint8_t* dst, int dstWidth, int dstStride, int dstHeight, float centreX,
                       float centreY, float angleDeg) {
    imaging::guardedCall([&] {
        if (!imaging::isUsableImage(src, srcWidth, srcStride, srcHeight) ||
            !imaging::isUsableImage(dst, dstWidth, dstStride, dstHeight))
            return;
        // Clears the whole stride x height buffer, row padding included, so whatever the sampler
        // does not write reads as 0. The source must not share memory with dst, since it would be
        // erased before it is sampled.
        std::memset(dst, 0, imaging::imageBytes(dstStride, dstHeight));
        imaging::subGrayNearest(src, srcWidth, srcStride, srcHeight, dst, dstWidth, dstStride,
                                dstHeight, centreX, centreY, angleDeg);
    });
}

void copyGray(uint8_t* dst, int dstWidth, int dstStride, int dstHeight, const uint8_t* src,
              int srcWidth, int srcStride, int srcHeight) {
    imaging::guardedCall([&] {
        if (!imaging::isUsableImage(src, srcWidth, srcStride, srcHeight) ||
            !imaging::isUsableImage(dst, dstWidth, dstStride, dstHeight))
            return;
        // The two images are checked one by one and their sizes are not compared here, so a source
        // larger than the destination reaches pasteGray as it is.
        imaging::pasteGray(dst, dstWidth, dstStride, dstHeight, src, srcWidth, srcStride,
                           srcHeight, 0, 0);
    });
}

const char* getBuildTime(void) {
    // The first argument is what the guard returns when the lambda throws, so the host gets a
    // string pointer then too.
    return imaging::guardedCall<const char*>("", [] { return tarvik::buildTimeText(); });
}

// ---- end of library entry ---------------------------------------------------

}  // extern "C"
