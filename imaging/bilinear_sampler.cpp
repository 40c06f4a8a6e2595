#include "bilinear_sampler.h"

#include <cstddef>
#include <cstring>

#include "base/cpu_features.h"
#include "base/numeric.h"

#if TARVIK_X86_VECTOR_LOOPS
#include <immintrin.h>
#endif

namespace imaging {

namespace {

// Positions with coordinates at most this large convert to float exactly, so
// the vector loop can test "inside" on the float position itself.
constexpr int kExactFloatInt = 1 << 24;

struct RowTerms {
    float vc, vs;  // v·cos, v·sin, once per row
};

// One destination pixel at offset u from the centre column. The float
// operations and their order are the definition of the result.
inline void samplePixel(const BilinearSampling& s, float u, RowTerms row, uint8_t* out) {
    const float sx = (u * s.cosA - row.vs) + s.centreX;
    const float sy = (row.vc + u * s.sinA) + s.centreY;
    int ix, iy;
    if (!truncToInt(sx, ix) || !truncToInt(sy, iy)) return;
    if (ix < 0 || ix >= s.srcWidth - 1 || iy < 0 || iy >= s.srcHeight - 1) return;
    const float fx = sx - static_cast<float>(ix);
    const float fy = sy - static_cast<float>(iy);
    const uint8_t* row0 = s.src + pixelOffset(ix, iy, s.srcStride);
    const uint8_t* row1 = row0 + s.srcStride;
    const float p00 = row0[0], p10 = row0[1], p01 = row1[0], p11 = row1[1];
    const float w00 = (1.0f - fx) * (1.0f - fy);
    const float w01 = (1.0f - fx) * fy;
    const float w10 = (1.0f - fy) * fx;
    const float w11 = fy * fx;
    float t;
    if (s.order == BilinearSumOrder::Rotated)
        t = p01 * w01 + p00 * w00 + p10 * w10 + p11 * w11;
    else
        t = p00 * w00 + p01 * w01 + p10 * w10 + p11 * w11;
    *out = saturateToByte(static_cast<double>(t) + 0.5);
}

inline float halfExtent(int size) { return static_cast<float>(size - 1) * 0.5f; }

inline RowTerms rowTerms(const BilinearSampling& s, int y) {
    const float v = static_cast<float>(y) - halfExtent(s.dstHeight);
    return {v * s.cosA, v * s.sinA};
}

// Destination columns [from, to) of one row, one pixel at a time.
inline void sampleRowScalar(const BilinearSampling& s, RowTerms row, uint8_t* dstRow, int from,
                            int to) {
    const float halfW = halfExtent(s.dstWidth);
    for (int x = from; x < to; ++x)
        samplePixel(s, static_cast<float>(x) - halfW, row, dstRow + x);
}

#if TARVIK_X86_VECTOR_LOOPS

// Can the vector loop run on this image? It keeps positions and byte offsets
// in 32-bit lanes.
bool fitsVectorLoop(const BilinearSampling& s) {
    // With a single column or row nothing is ever inside, and the float test
    // of the vector loop would not see that.
    return s.srcWidth >= 2 && s.srcHeight >= 2 && s.srcWidth <= kExactFloatInt &&
           s.srcHeight <= kExactFloatInt &&
           imageBytes(s.srcStride, s.srcHeight) <= static_cast<size_t>(INT32_MAX);
}

// The two horizontally adjacent pixels at `offset`, low byte first.
inline int pixelPair(const uint8_t* src, ptrdiff_t offset) {
    uint16_t pair;
    std::memcpy(&pair, src + offset, sizeof pair);
    return pair;
}

// Gathering the pairs with scalar loads is as fast as AVX2 gathers here and
// reads no byte beyond the 2x2 neighbourhood, so images may end at their
// last pixel.
__attribute__((target("avx2"))) inline __m256i loadPixelPairs(const uint8_t* src,
                                                              const int (&offsets)[8],
                                                              ptrdiff_t rowShift) {
    return _mm256_setr_epi32(
        pixelPair(src, offsets[0] + rowShift), pixelPair(src, offsets[1] + rowShift),
        pixelPair(src, offsets[2] + rowShift), pixelPair(src, offsets[3] + rowShift),
        pixelPair(src, offsets[4] + rowShift), pixelPair(src, offsets[5] + rowShift),
        pixelPair(src, offsets[6] + rowShift), pixelPair(src, offsets[7] + rowShift));
}

// Eight destination pixels per step, the same arithmetic lane by lane:
// positions, truncation, weights and sum in single precision, then widening
// to double, + 0.5, truncation and saturation to a byte.
__attribute__((target("avx2"))) void sampleRowsAvx2(const BilinearSampling& s) {
    const float halfW = halfExtent(s.dstWidth);
    const __m256 halfWidth = _mm256_set1_ps(halfW);
    const __m256 cosA = _mm256_set1_ps(s.cosA), sinA = _mm256_set1_ps(s.sinA);
    const __m256 centreX = _mm256_set1_ps(s.centreX), centreY = _mm256_set1_ps(s.centreY);
    const __m256 one = _mm256_set1_ps(1.0f), minusOne = _mm256_set1_ps(-1.0f);
    // Inside means -1 < sx < srcWidth - 1 (truncation toward zero maps
    // (-1, 0) to column 0); both bounds are exact floats here.
    const __m256 lastX = _mm256_set1_ps(static_cast<float>(s.srcWidth - 1));
    const __m256 lastY = _mm256_set1_ps(static_cast<float>(s.srcHeight - 1));
    const __m256i stride = _mm256_set1_epi32(s.srcStride);
    const __m256i lowByte = _mm256_set1_epi32(0xFF);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256i laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const bool rotatedOrder = s.order == BilinearSumOrder::Rotated;
    const int vectorEnd = s.dstWidth - s.dstWidth % 8;

    for (int y = 0; y < s.dstHeight; ++y) {
        const RowTerms row = rowTerms(s, y);
        const __m256 vc = _mm256_set1_ps(row.vc), vs = _mm256_set1_ps(row.vs);
        uint8_t* dstRow = s.dst + pixelOffset(0, y, s.dstStride);
        for (int x = 0; x < vectorEnd; x += 8) {
            // x + lane is below 2^31; its float conversion rounds as the scalar one does.
            const __m256 xs = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(x), laneIndex));
            const __m256 u = _mm256_sub_ps(xs, halfWidth);
            const __m256 sx = _mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(u, cosA), vs), centreX);
            const __m256 sy = _mm256_add_ps(_mm256_add_ps(vc, _mm256_mul_ps(u, sinA)), centreY);
            const __m256 insideX = _mm256_and_ps(_mm256_cmp_ps(sx, minusOne, _CMP_GT_OQ),
                                                 _mm256_cmp_ps(sx, lastX, _CMP_LT_OQ));
            const __m256 insideY = _mm256_and_ps(_mm256_cmp_ps(sy, minusOne, _CMP_GT_OQ),
                                                 _mm256_cmp_ps(sy, lastY, _CMP_LT_OQ));
            const __m256 inside = _mm256_and_ps(insideX, insideY);
            const unsigned insideLanes = static_cast<unsigned>(_mm256_movemask_ps(inside));
            if (insideLanes == 0) continue;

            // Outside lanes sample at (0, 0), which every image of 2x2 or
            // more holds; their results are dropped.
            const __m256 sxIn = _mm256_and_ps(sx, inside);
            const __m256 syIn = _mm256_and_ps(sy, inside);
            const __m256i ix = _mm256_cvttps_epi32(sxIn);
            const __m256i iy = _mm256_cvttps_epi32(syIn);
            const __m256 fx = _mm256_sub_ps(sxIn, _mm256_cvtepi32_ps(ix));
            const __m256 fy = _mm256_sub_ps(syIn, _mm256_cvtepi32_ps(iy));
            alignas(32) int offsets[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(offsets),
                               _mm256_add_epi32(_mm256_mullo_epi32(iy, stride), ix));
            const __m256i upper = loadPixelPairs(s.src, offsets, 0);
            const __m256i lower = loadPixelPairs(s.src, offsets, s.srcStride);
            const __m256 p00 = _mm256_cvtepi32_ps(_mm256_and_si256(upper, lowByte));
            const __m256 p10 = _mm256_cvtepi32_ps(_mm256_srli_epi32(upper, 8));
            const __m256 p01 = _mm256_cvtepi32_ps(_mm256_and_si256(lower, lowByte));
            const __m256 p11 = _mm256_cvtepi32_ps(_mm256_srli_epi32(lower, 8));

            const __m256 gx = _mm256_sub_ps(one, fx);
            const __m256 gy = _mm256_sub_ps(one, fy);
            const __m256 w00 = _mm256_mul_ps(gx, gy);
            const __m256 w01 = _mm256_mul_ps(gx, fy);
            const __m256 w10 = _mm256_mul_ps(gy, fx);
            const __m256 w11 = _mm256_mul_ps(fy, fx);
            __m256 t = rotatedOrder
                           ? _mm256_add_ps(_mm256_mul_ps(p01, w01), _mm256_mul_ps(p00, w00))
                           : _mm256_add_ps(_mm256_mul_ps(p00, w00), _mm256_mul_ps(p01, w01));
            t = _mm256_add_ps(t, _mm256_mul_ps(p10, w10));
            t = _mm256_add_ps(t, _mm256_mul_ps(p11, w11));

            // (double)t + 0.5 is exact. With fractions in (-1, 1) every weight
            // is below 4 in magnitude, so |t| < 4096: the truncation cannot
            // overflow and the two unsigned packs saturate to 0..255 exactly as
            // saturateToByte does.
            const __m128i lo = _mm256_cvttpd_epi32(
                _mm256_add_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(t)), half));
            const __m128i hi = _mm256_cvttpd_epi32(
                _mm256_add_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(t, 1)), half));
            const __m128i words = _mm_packus_epi32(lo, hi);
            const __m128i bytes = _mm_packus_epi16(words, words);

            uint8_t* out = dstRow + x;
            if (insideLanes == 0xFFu) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
                continue;
            }
            alignas(16) uint8_t values[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(values), bytes);
            for (int lane = 0; lane < 8; ++lane)
                if (insideLanes & (1u << lane)) out[lane] = values[lane];
        }
        sampleRowScalar(s, row, dstRow, vectorEnd, s.dstWidth);
    }
}

#endif

}  // namespace

void sampleBilinearScalar(const BilinearSampling& s) {
    for (int y = 0; y < s.dstHeight; ++y)
        sampleRowScalar(s, rowTerms(s, y), s.dst + pixelOffset(0, y, s.dstStride), 0, s.dstWidth);
}

void sampleBilinearAvx2(const BilinearSampling& s) {
#if TARVIK_X86_VECTOR_LOOPS
    if (fitsVectorLoop(s)) {
        sampleRowsAvx2(s);
        return;
    }
#endif
    sampleBilinearScalar(s);
}

void sampleBilinear(const BilinearSampling& s) {
    if (cpuRuns(CpuLevel::Avx2))
        sampleBilinearAvx2(s);
    else
        sampleBilinearScalar(s);
}

}  // namespace imaging
