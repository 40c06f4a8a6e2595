// Exports of the library entry: the texts, the rotated sub-images and the
// copy.
#include "tarvik.h"

#include <cstring>

#include "base/guarded_call.h"
#include "base/numeric.h"
#include "gpu_gate.h"
#include "gpu_or_cpu.h"
#include "imaging/crops.h"
#include "imaging/subimage.h"
#include "library_texts.h"

// The pointer stays the library's property; callers must not free it.
extern "C" TARVIK_API const char* getLastError(void) { return tarvik::lastErrorText(); }

// An unusable source or destination makes the call return with the destination untouched. The
// return statement leaves only the lambda.
extern "C" TARVIK_API void getSubGray(const uint8_t* src, int srcWidth, int srcStride,
                                      int srcHeight, uint8_t* dst, int dstWidth, int dstStride,
                                      int dstHeight, float centreX, float centreY, float angleDeg,
                                      bool useGpu) {
    imaging::guardedCall([&] {
        // Only a call that will crop something sets the GPU up.
        if (!imaging::isUsableImage(src, srcWidth, srcStride, srcHeight) ||
            !imaging::isUsableImage(dst, dstWidth, dstStride, dstHeight))
            return;
        // Setup has to precede the isCudaReady query below. With useGpu false neither is called,
        // and a GPU that is not ready passes false on to the crop.
        if (useGpu) tarvik::setUpGpuOnce();
        tarvik::subGrayBilinear(src, srcWidth, srcStride, srcHeight, dst, dstWidth, dstStride,
                                dstHeight, centreX, centreY, angleDeg,
                                useGpu && tarvik::isCudaReady());
    });
}

extern "C" TARVIK_API void getSubGrayNearest(const uint8_t* src, int srcWidth, int srcStride,
                                             int srcHeight, uint8_t* dst, int dstWidth,
                                             int dstStride, int dstHeight, float centreX,
                                             float centreY, float angleDeg) {
    imaging::guardedCall([&] {
        // Only a call that will crop something clears the destination.
        if (!imaging::isUsableImage(src, srcWidth, srcStride, srcHeight) ||
            !imaging::isUsableImage(dst, dstWidth, dstStride, dstHeight))
            return;
        // Clears whole strides, padding included: a stride of 128 and a height of 10 make 1280
        // bytes, whatever the width. Bytes the crop does not write therefore read 0. Source and
        // destination must not overlap, because this runs before the source is read.
        std::memset(dst, 0, imaging::imageBytes(dstStride, dstHeight));
        imaging::subGrayNearest(src, srcWidth, srcStride, srcHeight, dst, dstWidth, dstStride,
                                dstHeight, centreX, centreY, angleDeg);
    });
}

// pasteGray checks both images itself.
extern "C" TARVIK_API void copyGray(uint8_t* dst, int dstWidth, int dstStride, int dstHeight,
                                    const uint8_t* src, int srcWidth, int srcStride,
                                    int srcHeight) {
    // The destination comes first here, unlike in the two crop exports. The copy is a paste at
    // offset (0, 0).
    imaging::guardedCall([&] {
        imaging::pasteGray(dst, dstWidth, dstStride, dstHeight, src, srcWidth, srcStride,
                           srcHeight, 0, 0);
    });
}

// The text is formatted on first use, so that work runs inside guardedCall, whereas getLastError
// calls its function directly.
extern "C" TARVIK_API const char* getBuildTime(void) {
    return imaging::guardedCall<const char*>("", [] { return tarvik::buildTimeText(); });
}
