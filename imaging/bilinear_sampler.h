// The CPU loop of the bilinear sub-image: every destination pixel samples the
// source at its turned, shifted position, and pixels whose position is outside
// keep their content. Two implementations compute bit-identical results: a
// scalar loop and, on processors with AVX2, an eight-pixel loop (same float
// operations in the same order, no fused multiply-add).
#pragma once

#include <cstdint>

namespace imaging {

// Order in which the four weighted neighbours are summed: the rotated crop
// starts with the lower-left neighbour, the straight crop with the upper-left.
enum class BilinearSumOrder { Rotated, Straight };

struct BilinearSampling {
    const uint8_t* src;
    int srcWidth, srcStride, srcHeight;
    uint8_t* dst;
    int dstWidth, dstStride, dstHeight;
    float centreX, centreY;
    float sinA, cosA;  // 0 and 1 for the straight crop
    BilinearSumOrder order;
};

// Samples every destination pixel, on the fastest implementation this
// processor runs. Sizes must be at least 1 and the pointers valid.
void sampleBilinear(const BilinearSampling& s);

// The implementations themselves, for tests and benchmarks.
void sampleBilinearScalar(const BilinearSampling& s);
void sampleBilinearAvx2(const BilinearSampling& s);  // only where cpuRuns(CpuLevel::Avx2)

}  // namespace imaging
