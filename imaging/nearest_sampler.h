// The CPU loop of the rotated nearest-neighbour sub-image: every destination
// pixel takes the source pixel nearest its turned, shifted position, and
// pixels whose position is outside keep their content. As for the bilinear
// loop, a scalar and an AVX2 implementation give identical results.
#pragma once

#include <cstdint>

namespace imaging {

struct NearestSampling {
    const uint8_t* src;
    int srcWidth, srcStride, srcHeight;
    uint8_t* dst;
    int dstWidth, dstStride, dstHeight;
    float centreX, centreY;
    float sinA, cosA;
};

// Samples every destination pixel, on the fastest implementation this
// processor runs. Sizes must be at least 1 and the pointers valid.
void sampleNearest(const NearestSampling& s);

// The implementations themselves, for tests and benchmarks.
void sampleNearestScalar(const NearestSampling& s);
void sampleNearestAvx2(const NearestSampling& s);  // only where cpuRuns(CpuLevel::Avx2)

}  // namespace imaging
