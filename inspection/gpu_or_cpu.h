// The three toolkit operations that have a GPU half, each run on the GPU or
// on the CPU as its caller asks. This is the one place that chooses: the
// toolkit (imaging/) knows nothing of the GPU, and the GPU halves (gpu/)
// nothing of the CPU paths. useGpu may be true only once the GPU
// environment is built, which the caller's gate decides (gpu_gate.h). Each
// operation has a second form that runs the GPU half on a given environment
// instead of the process-wide one.
#pragma once

#include <cstdint>

namespace gpu {
class CudaEnv;
}

namespace tarvik {

// imaging::subGrayBilinear, except that with useGpu a rotated crop runs on
// the GPU about the centre truncated to whole pixels, and there pixels whose
// source position is outside become 0.
void subGrayBilinear(const uint8_t* src, int srcWidth, int srcStride, int srcHeight, uint8_t* dst,
                     int dstWidth, int dstStride, int dstHeight, float centreX, float centreY,
                     float angleDeg, bool useGpu);
void subGrayBilinear(gpu::CudaEnv& gpuEnv, const uint8_t* src, int srcWidth, int srcStride,
                     int srcHeight, uint8_t* dst, int dstWidth, int dstStride, int dstHeight,
                     float centreX, float centreY, float angleDeg, bool useGpu);

// imaging::skewVerticalDIB, except that with useGpu a shear runs on the GPU;
// when the device cannot do it (a device buffer cannot be had, an upload,
// the launch or the download fails) the CPU does it instead.
void skewVerticalDIB(const uint8_t* src, int width, int srcStride, int srcHeight, int srcY,
                     int rows, float shift, uint8_t* dst, int dstWidth, int dstStride,
                     int dstHeight, int dstY, bool useGpu);
void skewVerticalDIB(gpu::CudaEnv& gpuEnv, const uint8_t* src, int width, int srcStride,
                     int srcHeight, int srcY, int rows, float shift, uint8_t* dst, int dstWidth,
                     int dstStride, int dstHeight, int dstY, bool useGpu);

// imaging::countClarity, except that with useGpu the score is taken on the
// GPU, where every window of the cleaning sees the uncleaned image; the two
// agree when the cleaning changes nothing.
float countClarity(const uint8_t* img, int width, int stride, int height, int shift, int radius,
                   int threshold, bool useGpu);
float countClarity(gpu::CudaEnv& gpuEnv, const uint8_t* img, int width, int stride, int height,
                   int shift, int radius, int threshold, bool useGpu);

}  // namespace tarvik
