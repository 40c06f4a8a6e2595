#include "nearest_sampler.h"

#include <cstddef>

#include "base/cpu_features.h"
#include "base/numeric.h"

#if TARVIK_X86_VECTOR_LOOPS
#include <immintrin.h>
#endif

namespace imaging {

namespace {

inline float halfExtent(int size) { return static_cast<float>(size - 1) * 0.5f; }

// Destination columns [from, to) of row y.
inline void sampleRowScalar(const NearestSampling& s, int y, int from, int to) {
    const float v = static_cast<float>(y) - halfExtent(s.dstHeight);
    const float vc = v * s.cosA, vs = v * s.sinA;
    const float halfW = halfExtent(s.dstWidth);
    uint8_t* dstRow = s.dst + pixelOffset(0, y, s.dstStride);
    for (int x = from; x < to; ++x) {
        const float u = static_cast<float>(x) - halfW;
        const float sx = (u * s.cosA - vs) + s.centreX;
        const float sy = (u * s.sinA + vc) + s.centreY;
        int ix, iy;
        if (!truncToInt(static_cast<double>(sx) + 0.5, ix) ||
            !truncToInt(static_cast<double>(sy) + 0.5, iy))
            continue;
        if (ix < 0 || ix >= s.srcWidth - 1 || iy < 0 || iy >= s.srcHeight - 1) continue;
        dstRow[x] = s.src[pixelOffset(ix, iy, s.srcStride)];
    }
}

#if TARVIK_X86_VECTOR_LOOPS

bool fitsVectorLoop(const NearestSampling& s) {
    // Byte offsets stay in 32-bit lanes. With a single column or row nothing
    // is ever sampled, which the vector test below would not see.
    return s.srcWidth >= 2 && s.srcHeight >= 2 &&
           imageBytes(s.srcStride, s.srcHeight) <= static_cast<size_t>(INT32_MAX);
}

// (double)position + 0.5 for four float lanes, and whether it truncates into
// 0 .. last - 1.
struct RoundedHalf {
    __m256d value;
    __m256d inside;
};

__attribute__((target("avx2"))) inline RoundedHalf roundHalf(__m128 position, __m256d last) {
    const __m256d d = _mm256_add_pd(_mm256_cvtps_pd(position), _mm256_set1_pd(0.5));
    const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(d, _mm256_set1_pd(-1.0), _CMP_GT_OQ),
                                         _mm256_cmp_pd(d, last, _CMP_LT_OQ));
    return {d, inside};
}

// Four destination pixels of one half: their byte offsets into `offsets`,
// and the lanes that sample.
__attribute__((target("avx2"))) inline unsigned halfOffsets(__m128 sx, __m128 sy, __m256d lastX,
                                                           __m256d lastY, int stride,
                                                           int* offsets) {
    const RoundedHalf rx = roundHalf(sx, lastX), ry = roundHalf(sy, lastY);
    const __m256d inside = _mm256_and_pd(rx.inside, ry.inside);
    const unsigned lanes = static_cast<unsigned>(_mm256_movemask_pd(inside));
    if (lanes == 0) return 0;
    // Outside lanes convert 0; only sampled lanes are in range for int32.
    const __m128i ix = _mm256_cvttpd_epi32(_mm256_and_pd(rx.value, inside));
    const __m128i iy = _mm256_cvttpd_epi32(_mm256_and_pd(ry.value, inside));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(offsets),
                     _mm_add_epi32(_mm_mullo_epi32(iy, _mm_set1_epi32(stride)), ix));
    return lanes;
}

// Eight destination pixels per step: the same float positions, then the same
// rounding in double precision, four lanes at a time.
__attribute__((target("avx2"))) void sampleRowsAvx2(const NearestSampling& s) {
    const __m256 halfWidth = _mm256_set1_ps(halfExtent(s.dstWidth));
    const __m256 cosA = _mm256_set1_ps(s.cosA), sinA = _mm256_set1_ps(s.sinA);
    const __m256 centreX = _mm256_set1_ps(s.centreX), centreY = _mm256_set1_ps(s.centreY);
    // The last column and row are never taken.
    const __m256d lastX = _mm256_set1_pd(static_cast<double>(s.srcWidth - 1));
    const __m256d lastY = _mm256_set1_pd(static_cast<double>(s.srcHeight - 1));
    const __m256i laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const int vectorEnd = s.dstWidth - s.dstWidth % 8;

    for (int y = 0; y < s.dstHeight; ++y) {
        const float v = static_cast<float>(y) - halfExtent(s.dstHeight);
        const __m256 vc = _mm256_set1_ps(v * s.cosA), vs = _mm256_set1_ps(v * s.sinA);
        uint8_t* dstRow = s.dst + pixelOffset(0, y, s.dstStride);
        for (int x = 0; x < vectorEnd; x += 8) {
            const __m256 xs = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(x), laneIndex));
            const __m256 u = _mm256_sub_ps(xs, halfWidth);
            const __m256 sx = _mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(u, cosA), vs), centreX);
            const __m256 sy = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(u, sinA), vc), centreY);
            int offsets[8];
            const unsigned lanes =
                halfOffsets(_mm256_castps256_ps128(sx), _mm256_castps256_ps128(sy), lastX, lastY,
                            s.srcStride, offsets) |
                halfOffsets(_mm256_extractf128_ps(sx, 1), _mm256_extractf128_ps(sy, 1), lastX,
                            lastY, s.srcStride, offsets + 4)
                    << 4;
            uint8_t* out = dstRow + x;
            for (int lane = 0; lane < 8; ++lane)
                if (lanes & (1u << lane)) out[lane] = s.src[offsets[lane]];
        }
        sampleRowScalar(s, y, vectorEnd, s.dstWidth);
    }
}

#endif

}  // namespace

void sampleNearestScalar(const NearestSampling& s) {
    for (int y = 0; y < s.dstHeight; ++y) sampleRowScalar(s, y, 0, s.dstWidth);
}

void sampleNearestAvx2(const NearestSampling& s) {
#if TARVIK_X86_VECTOR_LOOPS
    if (fitsVectorLoop(s)) {
        sampleRowsAvx2(s);
        return;
    }
#endif
    sampleNearestScalar(s);
}

void sampleNearest(const NearestSampling& s) {
    if (cpuRuns(CpuLevel::Avx2))
        sampleNearestAvx2(s);
    else
        sampleNearestScalar(s);
}

}  // namespace imaging
