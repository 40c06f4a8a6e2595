/*
 * Runs rotated sub-image sampling, vertical skew and clarity counting on the GPU or the CPU, as
 * useGpu asks. Each operation has two overloads that differ only in the GPU environment, the
 * process-wide one or the caller's, and both forward to one helper that makes the choice. The
 * helpers keep from the device the work it is not meant for, such as unrotated crops, and pack
 * padded rows before a clarity count. Nothing here sets up the GPU or asks whether it is ready, so
 * the caller must settle that before passing useGpu as true.
 */
#include "inspection/gpu_or_cpu.h"

#include <climits>
#include <memory>
#include <optional>

#include "base/numeric.h"
#include "gpu/clarity_cuda.h"
#include "gpu/cuda_env.h"
#include "gpu/skew_vertical_cuda.h"
#include "gpu/sub_gray_cuda.h"
#include "imaging/clarity.h"
#include "imaging/clarity_steps.h"
#include "imaging/crops.h"
#include "imaging/subimage.h"
#include "imaging/vertical_skew.h"

namespace tarvik {

namespace {

// The GPU samples about a whole-pixel centre. A centre that no int can hold
// puts every position outside; INT_MIN does the same on the device, because
// no offset within a destination reaches back to the source from there.
int gpuCentre(float centre) {
    int whole;
    // The fraction is dropped, so centres 12.2 and 12.7 both become 12 on the device, while the
    // CPU path is given the float centre unchanged.
    return imaging::truncToInt(centre, whole) ? whole : INT_MIN;
}

// Each of these runs its GPU half on gpuEnv, or on the process-wide
// environment when gpuEnv is null.

void subGrayBilinearOn(gpu::CudaEnv* gpuEnv, const uint8_t* src, int srcWidth, int srcStride,
                       int srcHeight, uint8_t* dst, int dstWidth, int dstStride, int dstHeight,
                       float centreX, float centreY, float angleDeg, bool useGpu) {
    // A crop that is not rotated runs on the CPU even when useGpu is set. This branch hands its
    // arguments on unchecked; the test below guards only the device.
    if (!useGpu || !imaging::isRotatedCrop(angleDeg)) {
        imaging::subGrayBilinear(src, srcWidth, srcStride, srcHeight, dst, dstWidth, dstStride,
                                 dstHeight, centreX, centreY, angleDeg);
        return;
    }
    if (!imaging::isUsableImage(src, srcWidth, srcStride, srcHeight) ||
        !imaging::isUsableImage(dst, dstWidth, dstStride, dstHeight))
        return;
    const int cx = gpuCentre(centreX), cy = gpuCentre(centreY);
    if (gpuEnv != nullptr)
        gpu::subGrayBilinearCuda(*gpuEnv, src, srcWidth, srcStride, srcHeight, dst, dstWidth,
                                 dstStride, dstHeight, cx, cy, angleDeg);
    else
        gpu::subGrayBilinearCuda(src, srcWidth, srcStride, srcHeight, dst, dstWidth, dstStride,
                                 dstHeight, cx, cy, angleDeg);
}

void skewVerticalDIBOn(gpu::CudaEnv* gpuEnv, const uint8_t* src, int width, int srcStride,
                       int srcHeight, int srcY, int rows, float shift, uint8_t* dst,
                       int dstWidth, int dstStride, int dstHeight, int dstY, bool useGpu) {
    if (useGpu) {
        // The band supplies the source and destination rows at which the device starts; the row
        // count and the shift go to it as the caller gave them.
        const std::optional<imaging::VerticalSkewBand> band =
            imaging::verticalSkewBand(src, width, srcStride, srcHeight, srcY, rows, shift, dst,
                                      dstWidth, dstStride, dstHeight, dstY);
        // With no band, or one that does not shear, the device is skipped and the CPU call at the
        // end does the work.
        if (band && band->shears) {
            const bool sheared =
                gpuEnv != nullptr
                    ? gpu::skewVerticalDIBCuda(*gpuEnv, src, width, srcStride, srcHeight,
                                               band->srcY, rows, shift, dst, dstWidth, dstStride,
                                               dstHeight, band->dstY)
                    : gpu::skewVerticalDIBCuda(src, width, srcStride, srcHeight, band->srcY, rows,
                                               shift, dst, dstWidth, dstStride, dstHeight,
                                               band->dstY);
            // When the device reports failure, control falls through and the CPU does the whole
            // job again from the caller's own srcY and dstY, not the band's. The other two helpers
            // have no such second try.
            if (sheared) return;
        }
    }
    imaging::skewVerticalDIB(src, width, srcStride, srcHeight, srcY, rows, shift, dst, dstWidth,
                             dstStride, dstHeight, dstY);
}

float countClarityOn(gpu::CudaEnv* gpuEnv, const uint8_t* img, int width, int stride, int height,
                     int shift, int radius, int threshold, bool useGpu) {
    if (!useGpu)
        return imaging::countClarity(img, width, stride, height, shift, radius, threshold);
    // Checked here for the device path only; the CPU call above gets the arguments as they came.
    // Refused arguments give a clarity of 0, not an error.
    if (img == nullptr || width < 1 || height < 1 || stride < width ||
        !imaging::cleanRadiusFits(radius))
        return 0.0f;
    // The device works on a packed image.
    std::unique_ptr<uint8_t[]> packed;
    const uint8_t* source = img;
    // Rows without padding are passed on directly, which saves a copy. With width 100, stride 104
    // and height 50, the 5200-byte image is packed into 5000 bytes.
    if (stride != width) {
        packed = std::make_unique_for_overwrite<uint8_t[]>(imaging::imageBytes(width, height));
        imaging::unpadRowsGray(img, packed.get(), width, height, stride);
        // packed is declared outside this block because source points into it until the device
        // call has returned.
        source = packed.get();
    }
    return gpuEnv != nullptr
               ? gpu::countClarityCuda(*gpuEnv, source, width, height, shift, radius, threshold)
               : gpu::countClarityCuda(source, width, height, shift, radius, threshold);
}

}  // namespace

void subGrayBilinear(const uint8_t* src, int srcWidth, int srcStride, int srcHeight, uint8_t* dst,
                     int dstWidth, int dstStride, int dstHeight, float centreX, float centreY,
                     float angleDeg, bool useGpu) {
    // Null selects the process-wide environment inside the helper.
    subGrayBilinearOn(nullptr, src, srcWidth, srcStride, srcHeight, dst, dstWidth, dstStride,
                      dstHeight, centreX, centreY, angleDeg, useGpu);
}

void subGrayBilinear(gpu::CudaEnv& gpuEnv, const uint8_t* src, int srcWidth, int srcStride,
                     int srcHeight, uint8_t* dst, int dstWidth, int dstStride, int dstHeight,
                     float centreX, float centreY, float angleDeg, bool useGpu) {
    // The address of a reference is not null, so this overload stays off the process-wide
    // environment. gpuEnv goes unused when useGpu is false or the crop is not rotated.
    subGrayBilinearOn(&gpuEnv, src, srcWidth, srcStride, srcHeight, dst, dstWidth, dstStride,
                      dstHeight, centreX, centreY, angleDeg, useGpu);
}

void skewVerticalDIB(const uint8_t* src, int width, int srcStride, int srcHeight, int srcY,
                     int rows, float shift, uint8_t* dst, int dstWidth, int dstStride,
                     int dstHeight, int dstY, bool useGpu) {
    skewVerticalDIBOn(nullptr, src, width, srcStride, srcHeight, srcY, rows, shift, dst, dstWidth,
                      dstStride, dstHeight, dstY, useGpu);
}

void skewVerticalDIB(gpu::CudaEnv& gpuEnv, const uint8_t* src, int width, int srcStride,
                     int srcHeight, int srcY, int rows, float shift, uint8_t* dst, int dstWidth,
                     int dstStride, int dstHeight, int dstY, bool useGpu) {
    // gpuEnv serves only the shear on the device; if that fails, the result still comes from the
    // CPU.
    skewVerticalDIBOn(&gpuEnv, src, width, srcStride, srcHeight, srcY, rows, shift, dst, dstWidth,
                      dstStride, dstHeight, dstY, useGpu);
}

float countClarity(const uint8_t* img, int width, int stride, int height, int shift, int radius,
                   int threshold, bool useGpu) {
    return countClarityOn(nullptr, img, width, stride, height, shift, radius, threshold, useGpu);
}

float countClarity(gpu::CudaEnv& gpuEnv, const uint8_t* img, int width, int stride, int height,
                   int shift, int radius, int threshold, bool useGpu) {
    // With useGpu false gpuEnv is ignored and the count runs on the CPU, with the stride passed
    // along instead of a packed copy.
    return countClarityOn(&gpuEnv, img, width, stride, height, shift, radius, threshold, useGpu);
}

}  // namespace tarvik
