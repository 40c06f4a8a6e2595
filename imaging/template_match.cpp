#include "template_match.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/cpu_features.h"
#include "base/numeric.h"

#if TARVIK_X86_VECTOR_LOOPS
#include <immintrin.h>
#endif

// The unrotated score is computed in two ways that give the same result.
//
// The plain way walks the samples in order and adds every term to its double
// sum as it comes (`sequentialScore`).
//
// The fast way forms the terms eight at a time and adds them into separate
// lanes, which changes the order of the additions:
//   - Correlation: every term is a float of magnitude 1..65025 (deviations
//     below 1 count as 1), hence a multiple of 2^-23, and while at most 16512
//     terms go into a sum, every partial sum stays below 2^30 and is a double
//     exactly. The sums are then exact in any order.
//   - Squared difference: the terms are not on such a grid, but all are
//     non-negative, so both orders lie within n * 2^-53 of the exact sum
//     (relative). The score is monotone in the sum; when both ends of that
//     interval give the same float, so does the plain order. Otherwise (a
//     score within about 1e-12 of a float rounding boundary) the plain walk
//     runs.

namespace imaging {

namespace {

constexpr double kFltEpsilon = 1.1920928955078125e-07;
constexpr double kFullRangeSquared = 65025.0;
constexpr double kFullRange = 255.0;
// Samples packed for the vector kernels at most (larger placements, which no
// caller makes, take the plain kernels).
constexpr int64_t kMaxPackedBytes = int64_t(1) << 24;
// Samples packed on the stack at most.
constexpr int64_t kStackPackedBytes = 16384;
// Terms a correlation sum may take while it stays exact in any order.
constexpr int64_t kExactCorrelationTerms = (int64_t(1) << 30) / 65025;

double correlationScore(double cross, double energyImg, double energyTpl) {
    if (energyImg > kFltEpsilon && energyTpl > kFltEpsilon)
        return std::fabs(cross) / (std::sqrt(energyTpl) * std::sqrt(energyImg));
    return 0.0;
}

double msdScore(double sum, int64_t count) {
    const double x = 1.0 - (sum / double(count)) / kFullRangeSquared;
    return x * x * x * x * x;
}

inline float unitIfSmall(float d) { return (d > -1.0f && d < 1.0f) ? 1.0f : d; }

// ---- the unrotated score, walked in order ------------------------------------------

struct Placement {
    const uint8_t* img;
    int64_t width, stride, height;
    const uint8_t* tpl;
    int64_t tplWidth, tplStride, tplHeight;
    int64_t x0, y0, step;
    const uint8_t* mask;
    bool skipOutside, useMsd;

    uint8_t imageAt(int64_t i, int64_t j) const { return img[(y0 + j) * stride + x0 + i]; }
    uint8_t templateAt(int64_t i, int64_t j) const { return tpl[j * tplStride + i]; }
    bool maskedOut(int64_t i, int64_t j) const {
        return mask != nullptr && mask[j * tplStride + i] == 0;
    }
};

float sequentialScore(const Placement& p, float meanImg, float meanTpl) {
    const int64_t rowOutside = p.tplWidth / p.step;
    double cross = 0.0, energyImg = 0.0, energyTpl = 0.0, sum = 0.0;
    int64_t count = 1;
    for (int64_t j = 0; j < p.tplHeight; j += p.step) {
        const int64_t y = p.y0 + j;
        if (y < 0 || y >= p.height) {
            if (!p.skipOutside) {
                energyImg += kFullRangeSquared * double(rowOutside);
                sum += kFullRange * double(rowOutside);
                count += rowOutside;
            }
            continue;
        }
        for (int64_t i = 0; i < p.tplWidth; i += p.step) {
            const int64_t x = p.x0 + i;
            if (x < 0 || x >= p.width) {
                if (!p.skipOutside) {
                    energyImg += kFullRangeSquared;
                    sum += kFullRange;
                    count += 1;
                }
                continue;
            }
            if (p.maskedOut(i, j)) continue;
            const float dI = float(p.imageAt(i, j)) - meanImg;
            const float dT = float(p.templateAt(i, j)) - meanTpl;
            if (p.useMsd) {
                const float diff = dI - dT;
                sum += double(diff * diff);
                count += 1;
            } else {
                const float cI = unitIfSmall(dI), cT = unitIfSmall(dT);
                cross += double(cT * cI);
                energyImg += double(cI * cI);
                energyTpl += double(cT * cT);
            }
        }
    }
    if (p.useMsd) return float(msdScore(sum, count));
    return float(correlationScore(cross, energyImg, energyTpl));
}

// ---- the unrotated score, in lanes ------------------------------------------------

// The inside samples of a placement: rows of n samples `step` bytes apart,
// starting at img, tpl and mask (null when none), the rows imgPitch and
// tplPitch bytes apart. readable: bytes that may be read from each row's
// start (of img, tpl and mask) without leaving the buffers; at least n.
struct SampleBlock {
    const uint8_t* img;
    const uint8_t* tpl;
    const uint8_t* mask;
    int64_t imgPitch, tplPitch, rows, n, step, readable;

    const uint8_t* imgRow(int64_t r) const { return img + r * imgPitch; }
    const uint8_t* tplRow(int64_t r) const { return tpl + r * tplPitch; }
    const uint8_t* maskRow(int64_t r) const { return mask ? mask + r * tplPitch : nullptr; }
};

struct Sums {
    uint64_t img = 0, tpl = 0;
    int64_t count = 0;
};

// The terms summed: a, b, c are cross, image energy and template energy
// (correlation), or a is the sum of squared differences.
struct TermSums {
    double a = 0.0, b = 0.0, c = 0.0;
};

template <bool Masked>
inline void addSample(const uint8_t* img, const uint8_t* tpl, const uint8_t* mask, Sums& s) {
    if (Masked && *mask == 0) return;
    s.img += *img;
    s.tpl += *tpl;
    ++s.count;
}

template <bool Masked, bool Msd>
inline void addTerm(const uint8_t* img, const uint8_t* tpl, const uint8_t* mask, float meanImg,
                    float meanTpl, TermSums& t) {
    if (Masked && *mask == 0) return;
    const float dI = float(*img) - meanImg;
    const float dT = float(*tpl) - meanTpl;
    if constexpr (Msd) {
        const float diff = dI - dT;
        t.a += double(diff * diff);
    } else {
        const float cI = unitIfSmall(dI), cT = unitIfSmall(dT);
        t.a += double(cT * cI);
        t.b += double(cI * cI);
        t.c += double(cT * cT);
    }
}

template <bool Masked>
Sums blockSumsBaseline(const SampleBlock& b) {
    Sums s;
    for (int64_t r = 0; r < b.rows; ++r)
        for (int64_t k = 0; k < b.n; ++k) {
            const int64_t at = k * b.step;
            addSample<Masked>(b.imgRow(r) + at, b.tplRow(r) + at,
                              Masked ? b.maskRow(r) + at : nullptr, s);
        }
    return s;
}

template <bool Masked, bool Msd>
TermSums blockTermsBaseline(const SampleBlock& b, float meanImg, float meanTpl) {
    TermSums t;
    for (int64_t r = 0; r < b.rows; ++r)
        for (int64_t k = 0; k < b.n; ++k) {
            const int64_t at = k * b.step;
            addTerm<Masked, Msd>(b.imgRow(r) + at, b.tplRow(r) + at,
                                 Masked ? b.maskRow(r) + at : nullptr, meanImg, meanTpl, t);
        }
    return t;
}

#if TARVIK_X86_VECTOR_LOOPS

// The AVX2 kernels work on contiguous samples; a placement with a step above
// 1 is first packed into contiguous rows.

// Copies rows of n samples `step` bytes apart (rows `pitch` bytes apart)
// into packed rows of n bytes. Eight samples at a time come from two 16-byte
// loads, each shuffled down to four bytes: loads that start at the first of
// their four samples while they stay within the row's `readable` bytes,
// then loads that end at the fourth.
template <int Step>
__attribute__((target("avx2"))) void packPlane(const uint8_t* base, int64_t pitch, int64_t rows,
                                               int64_t n, int64_t step, int64_t readable,
                                               uint8_t* out) {
    int64_t forwardBlocks = 0;
    constexpr int64_t back =
        15 - 3 * Step;  // the first sample's byte in a load ending at the fourth
    const __m128i pickForward =
        _mm_setr_epi8(0, Step, 2 * Step, 3 * Step, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i pickBack = _mm_setr_epi8(back, back + Step, back + 2 * Step, 15, -1, -1, -1, -1,
                                           -1, -1, -1, -1, -1, -1, -1, -1);
    if constexpr (Step >= 2 && Step <= 5) {
        if (readable >= 16 + 4 * Step)
            forwardBlocks = std::min(n / 8, (readable - 16 - 4 * Step) / (8 * Step) + 1);
    }
    for (int64_t r = 0; r < rows; ++r) {
        const uint8_t* row = base + r * pitch;
        uint8_t* packed = out + r * n;
        int64_t k = 0;
        if constexpr (Step >= 2 && Step <= 5) {
            auto four = [&](int64_t at, int64_t shift, __m128i pick)
                __attribute__((target("avx2"))) {
                return _mm_shuffle_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at - shift)), pick);
            };
            for (int64_t m = 0; m < forwardBlocks; ++m, k += 8) {
                const int64_t at = k * Step;
                _mm_storel_epi64(reinterpret_cast<__m128i*>(packed + k),
                                 _mm_unpacklo_epi32(four(at, 0, pickForward),
                                                    four(at + 4 * Step, 0, pickForward)));
            }
            for (; k + 8 <= n && k * Step >= back; k += 8) {
                const int64_t at = k * Step;
                _mm_storel_epi64(reinterpret_cast<__m128i*>(packed + k),
                                 _mm_unpacklo_epi32(four(at, back, pickBack),
                                                    four(at + 4 * Step, back, pickBack)));
            }
        }
        for (; k < n; ++k) packed[k] = row[k * step];
    }
}

__attribute__((target("avx2"))) inline __m256 loadEightAsFloats(const uint8_t* p) {
    return _mm256_cvtepi32_ps(
        _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

__attribute__((target("avx2"))) inline uint64_t sumLanes(__m256i v) {
    const __m128i h = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    return uint64_t(_mm_cvtsi128_si64(_mm_add_epi64(h, _mm_unpackhi_epi64(h, h))));
}

__attribute__((target("avx2"))) inline double sumLanes(__m256d lo, __m256d hi) {
    const __m256d v = _mm256_add_pd(lo, hi);
    const __m128d h = _mm_add_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
    return _mm_cvtsd_f64(_mm_add_sd(h, _mm_unpackhi_pd(h, h)));
}

// Integer sums of contiguous samples (exact, so in any order): psadbw adds
// groups of 8 bytes into 64-bit lanes.
template <bool Masked>
__attribute__((target("avx2"))) Sums blockSumsAvx2(const SampleBlock& b) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi8(1);
    const __m128i zero128 = _mm_setzero_si128();
    __m256i sumImg = zero, sumTpl = zero, count = zero;
    __m128i sumImg8 = zero128, sumTpl8 = zero128, count8 = zero128;
    Sums tail;
    for (int64_t r = 0; r < b.rows; ++r) {
        const uint8_t* img = b.imgRow(r);
        const uint8_t* tpl = b.tplRow(r);
        const uint8_t* mask = b.maskRow(r);
        int64_t k = 0;
        for (; k + 32 <= b.n; k += 32) {
            __m256i vi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(img + k));
            __m256i vt = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tpl + k));
            __m256i vc = ones;
            if constexpr (Masked) {
                const __m256i off = _mm256_cmpeq_epi8(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + k)), zero);
                vi = _mm256_andnot_si256(off, vi);
                vt = _mm256_andnot_si256(off, vt);
                vc = _mm256_andnot_si256(off, ones);
            }
            sumImg = _mm256_add_epi64(sumImg, _mm256_sad_epu8(vi, zero));
            sumTpl = _mm256_add_epi64(sumTpl, _mm256_sad_epu8(vt, zero));
            count = _mm256_add_epi64(count, _mm256_sad_epu8(vc, zero));
        }
        // Eight samples from k; with fewer than eight left (and eight bytes
        // readable) the bytes past the row's samples are cleared.
        auto eight = [&](int64_t k, int64_t left) __attribute__((target("avx2"))) {
            __m128i vi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(img + k));
            __m128i vt = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(tpl + k));
            __m128i vc = _mm_set_epi64x(0, 0x0101010101010101);
            if (left < 8) {
                const __m128i live = _mm_cmpgt_epi8(
                    _mm_set1_epi8(char(left)),
                    _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
                vi = _mm_and_si128(live, vi);
                vt = _mm_and_si128(live, vt);
                vc = _mm_and_si128(live, vc);
            }
            if constexpr (Masked) {
                const __m128i off = _mm_cmpeq_epi8(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + k)), zero128);
                vi = _mm_andnot_si128(off, vi);
                vt = _mm_andnot_si128(off, vt);
                vc = _mm_andnot_si128(off, vc);
            }
            sumImg8 = _mm_add_epi64(sumImg8, _mm_sad_epu8(vi, zero128));
            sumTpl8 = _mm_add_epi64(sumTpl8, _mm_sad_epu8(vt, zero128));
            count8 = _mm_add_epi64(count8, _mm_sad_epu8(vc, zero128));
        };
        for (; k + 8 <= b.n; k += 8) eight(k, 8);
        if (k < b.n && k + 8 <= b.readable) {
            eight(k, b.n - k);
            k = b.n;
        }
        for (; k < b.n; ++k) addSample<Masked>(img + k, tpl + k, Masked ? mask + k : nullptr, tail);
    }
    tail.img += sumLanes(sumImg) + uint64_t(_mm_cvtsi128_si64(sumImg8));
    tail.tpl += sumLanes(sumTpl) + uint64_t(_mm_cvtsi128_si64(sumTpl8));
    tail.count += int64_t(sumLanes(count)) + _mm_cvtsi128_si64(count8);
    return tail;
}

// The terms of contiguous samples, eight at a time into separate lanes.
template <bool Masked, bool Msd>
__attribute__((target("avx2"))) TermSums blockTermsAvx2(const SampleBlock& b, float meanImg,
                                                        float meanTpl) {
    const __m256 mI = _mm256_set1_ps(meanImg), mT = _mm256_set1_ps(meanTpl);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    // Two sets of accumulators, for two blocks of eight in flight.
    __m256d acc[2][6];
    for (auto& set : acc)
        for (auto& v : set) v = _mm256_setzero_pd();
    auto add = [](__m256 terms, __m256d & lo, __m256d & hi) __attribute__((target("avx2"))) {
        lo = _mm256_add_pd(lo, _mm256_cvtps_pd(_mm256_castps256_ps128(terms)));
        hi = _mm256_add_pd(hi, _mm256_cvtps_pd(_mm256_extractf128_ps(terms, 1)));
    };
    // Eight samples, or the first `left` of them when fewer than eight are left.
    auto eight = [&](const uint8_t* img, const uint8_t* tpl, const uint8_t* mask, __m256d* a,
                     int64_t left) __attribute__((target("avx2"))) {
        const __m256 dI = _mm256_sub_ps(loadEightAsFloats(img), mI);
        const __m256 dT = _mm256_sub_ps(loadEightAsFloats(tpl), mT);
        // Where a mask byte is 0, or past the samples left, the terms become
        // +0.0, which changes no sum.
        auto kept = [&](__m256 terms) __attribute__((target("avx2"))) {
            if (left < 8)
                terms = _mm256_and_ps(
                    _mm256_castsi256_ps(_mm256_cmpgt_epi32(
                        _mm256_set1_epi32(int(left)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))),
                    terms);
            if constexpr (!Masked) return terms;
            const __m256i m =
                _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask)));
            return _mm256_andnot_ps(
                _mm256_castsi256_ps(_mm256_cmpeq_epi32(m, _mm256_setzero_si256())), terms);
        };
        if constexpr (Msd) {
            const __m256 diff = _mm256_sub_ps(dI, dT);
            add(kept(_mm256_mul_ps(diff, diff)), a[0], a[1]);
        } else {
            // Deviations strictly between -1 and 1 become 1.
            const __m256 cI = _mm256_blendv_ps(
                dI, one, _mm256_cmp_ps(_mm256_and_ps(dI, magnitude), one, _CMP_LT_OQ));
            const __m256 cT = _mm256_blendv_ps(
                dT, one, _mm256_cmp_ps(_mm256_and_ps(dT, magnitude), one, _CMP_LT_OQ));
            add(kept(_mm256_mul_ps(cT, cI)), a[0], a[1]);
            add(kept(_mm256_mul_ps(cI, cI)), a[2], a[3]);
            add(kept(_mm256_mul_ps(cT, cT)), a[4], a[5]);
        }
    };
    TermSums tail;
    for (int64_t r = 0; r < b.rows; ++r) {
        const uint8_t* img = b.imgRow(r);
        const uint8_t* tpl = b.tplRow(r);
        const uint8_t* mask = b.maskRow(r);
        int64_t k = 0;
        for (; k + 16 <= b.n; k += 16) {
            eight(img + k, tpl + k, Masked ? mask + k : nullptr, acc[0], 8);
            eight(img + k + 8, tpl + k + 8, Masked ? mask + k + 8 : nullptr, acc[1], 8);
        }
        for (; k + 8 <= b.n; k += 8)
            eight(img + k, tpl + k, Masked ? mask + k : nullptr, acc[0], 8);
        if (k < b.n && k + 8 <= b.readable) {
            eight(img + k, tpl + k, Masked ? mask + k : nullptr, acc[1], b.n - k);
            k = b.n;
        }
        for (; k < b.n; ++k)
            addTerm<Masked, Msd>(img + k, tpl + k, Masked ? mask + k : nullptr, meanImg, meanTpl,
                                 tail);
    }
    tail.a += sumLanes(acc[0][0], acc[0][1]) + sumLanes(acc[1][0], acc[1][1]);
    tail.b += sumLanes(acc[0][2], acc[0][3]) + sumLanes(acc[1][2], acc[1][3]);
    tail.c += sumLanes(acc[0][4], acc[0][5]) + sumLanes(acc[1][4], acc[1][5]);
    return tail;
}

#endif

// Copies rows of n samples `step` bytes apart (rows `pitch` bytes apart, each
// with `readable` bytes from its start) into packed rows of n bytes.
void packSamples(const uint8_t* base, int64_t pitch, int64_t rows, int64_t n, int64_t step,
                 int64_t readable, uint8_t* out, bool avx2) {
#if TARVIK_X86_VECTOR_LOOPS
    if (avx2) {
        switch (step) {
            case 2:
                return packPlane<2>(base, pitch, rows, n, step, readable, out);
            case 3:
                return packPlane<3>(base, pitch, rows, n, step, readable, out);
            case 4:
                return packPlane<4>(base, pitch, rows, n, step, readable, out);
            case 5:
                return packPlane<5>(base, pitch, rows, n, step, readable, out);
            default:
                return packPlane<0>(base, pitch, rows, n, step, readable, out);
        }
    }
#endif
    (void)readable;
    (void)avx2;
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t k = 0; k < n; ++k) out[r * n + k] = base[r * pitch + k * step];
}

// The inside samples of a placement: sample columns cLo..cHi-1 of sample
// rows rLo..rHi-1 (sample c sits at template offset c * step).
struct InsideBlock {
    int64_t cLo, cHi, rLo, rHi;
};

// Sums and terms of a block, by the AVX2 kernels or plainly.
template <bool Masked>
struct BlockKernels {
    const SampleBlock& block;
    bool avx2;

    Sums sums() const {
#if TARVIK_X86_VECTOR_LOOPS
        if (avx2 && block.step == 1) return blockSumsAvx2<Masked>(block);
#endif
        return blockSumsBaseline<Masked>(block);
    }
    template <bool Msd>
    TermSums terms(float meanImg, float meanTpl) const {
#if TARVIK_X86_VECTOR_LOOPS
        if (avx2 && block.step == 1) return blockTermsAvx2<Masked, Msd>(block, meanImg, meanTpl);
#endif
        return blockTermsBaseline<Masked, Msd>(block, meanImg, meanTpl);
    }
};

template <bool Masked>
float blockScore(const Placement& p, const SampleBlock& block, int64_t outside, bool avx2) {
    const BlockKernels<Masked> kernels{block, avx2};
    const Sums sums = kernels.sums();
    if (sums.count == 0) return 1.0f;
    const float meanImg = float(double(sums.img) / double(sums.count));
    const float meanTpl = float(double(sums.tpl) / double(sums.count));

    const int64_t terms = sums.count + outside;
    if (!p.useMsd) {
        if (terms > kExactCorrelationTerms) return sequentialScore(p, meanImg, meanTpl);
        const TermSums t = kernels.template terms<false>(meanImg, meanTpl);
        return float(correlationScore(t.a, t.b + kFullRangeSquared * double(outside), t.c));
    }
    const TermSums t = kernels.template terms<true>(meanImg, meanTpl);
    const double sum = t.a + kFullRange * double(outside);
    const int64_t sampleCount = 1 + terms;
    // Both orders of addition lie within (terms + 1) * 2^-53 * sum of the exact
    // sum; a margin of 8 over that covers the rounding of the bound itself.
    const double bound = sum * double(terms + 1) * 0x1p-50;
    const float low = float(msdScore(sum + bound, sampleCount));
    const float high = float(msdScore(sum - bound, sampleCount));
    if (low == high) return low;
    return sequentialScore(p, meanImg, meanTpl);
}

// The outside samples a placement counts (none when they are skipped).
int64_t outsideSamples(const Placement& p, const InsideBlock& in, int64_t sampleCols,
                       int64_t sampleRows) {
    const int64_t n = in.cHi - in.cLo, rows = in.rHi - in.rLo;
    return p.skipOutside ? 0
                         : (sampleRows - rows) * (p.tplWidth / p.step) + rows * (sampleCols - n);
}

float blockScore(const Placement& p, const SampleBlock& block, int64_t outside, bool avx2) {
    return p.mask ? blockScore<true>(p, block, outside, avx2)
                  : blockScore<false>(p, block, outside, avx2);
}

float laneScore(const Placement& p, const InsideBlock& in, int64_t sampleCols, int64_t sampleRows,
                bool avx2) {
    const int64_t n = in.cHi - in.cLo, rows = in.rHi - in.rLo;
    const int64_t firstX = p.x0 + in.cLo * p.step, firstI = in.cLo * p.step,
                  firstJ = in.rLo * p.step;
    SampleBlock block{p.img + (p.y0 + firstJ) * p.stride + firstX,
                      p.tpl + firstJ * p.tplStride + firstI,
                      p.mask ? p.mask + firstJ * p.tplStride + firstI : nullptr,
                      p.step * p.stride,
                      p.step * p.tplStride,
                      rows,
                      n,
                      p.step,
                      std::min(p.width - firstX, p.tplWidth - firstI)};
    const int64_t outside = outsideSamples(p, in, sampleCols, sampleRows);

#if TARVIK_X86_VECTOR_LOOPS
    // Usual placements pack on the stack, sparing an allocation per call.
    alignas(32) uint8_t onStack[kStackPackedBytes];
    std::unique_ptr<uint8_t[]> onHeap;
    const int64_t planes = p.mask ? 3 : 2;
    if (avx2 && p.step > 1 && planes * rows * n <= kMaxPackedBytes) {
        uint8_t* packed = onStack;
        if (planes * rows * n > kStackPackedBytes) {
            onHeap.reset(new uint8_t[size_t(planes * rows * n)]);
            packed = onHeap.get();
        }
        uint8_t* out[3] = {packed, packed + rows * n, packed + 2 * rows * n};
        packSamples(block.img, block.imgPitch, rows, n, p.step, block.readable, out[0], true);
        packSamples(block.tpl, block.tplPitch, rows, n, p.step, block.readable, out[1], true);
        if (p.mask)
            packSamples(block.mask, block.tplPitch, rows, n, p.step, block.readable, out[2], true);
        // The packed rows follow one another, so the kernels walk them as one.
        block = SampleBlock{out[0], out[1], p.mask ? out[2] : nullptr, rows * n, rows * n,
                            1, rows * n, 1, rows * n};
    }
#endif
    return blockScore(p, block, outside, avx2);
}

// Sample indices c in 0..samples-1 whose position origin + c * step lies in 0..limit-1.
void insideRange(int64_t origin, int64_t step, int64_t samples, int64_t limit, int64_t& lo,
                 int64_t& hi) {
    lo = origin >= 0 ? 0 : (-origin + step - 1) / step;
    const int64_t lastOffset = limit - 1 - origin;
    hi = lastOffset < 0 ? 0 : lastOffset / step + 1;
    lo = std::min(lo, samples);
    hi = std::clamp(hi, lo, samples);
}

// The placement of a checked template at a centre, with its sample columns
// and rows and the inside ones among them; false when none is inside.
bool place(const uint8_t* img, int width, int stride, int height, const uint8_t* tpl,
           int tplWidth, int tplStride, int tplHeight, int centreX, int centreY, int64_t step,
           const uint8_t* mask, bool skipOutside, bool useMsd, Placement& p, InsideBlock& in,
           int64_t& cols, int64_t& rows) {
    p = Placement{img,
                  width,
                  stride,
                  height,
                  tpl,
                  tplWidth,
                  tplStride,
                  tplHeight,
                  int64_t(centreX) - tplWidth / 2,
                  int64_t(centreY) - tplHeight / 2,
                  step,
                  mask,
                  skipOutside,
                  useMsd};
    cols = (p.tplWidth - 1) / step + 1;
    rows = (p.tplHeight - 1) / step + 1;
    insideRange(p.x0, step, cols, p.width, in.cLo, in.cHi);
    insideRange(p.y0, step, rows, p.height, in.rLo, in.rHi);
    return in.cLo != in.cHi && in.rLo != in.rHi;
}

float unrotatedScore(const uint8_t* img, int width, int stride, int height, const uint8_t* tpl,
                     int tplWidth, int tplStride, int tplHeight, int centreX, int centreY, int step,
                     const uint8_t* mask, bool skipOutside, bool useMsd, bool avx2) {
    if (img == nullptr || tpl == nullptr) return 0.0f;
    if (width < 1 || height < 1 || tplWidth < 1 || tplHeight < 1) return 1.0f;
    if (stride < width || tplStride < tplWidth) return 0.0f;
    Placement p;
    InsideBlock in;
    int64_t cols, rows;
    if (!place(img, width, stride, height, tpl, tplWidth, tplStride, tplHeight, centreX, centreY,
               std::max(step, 1), mask, skipOutside, useMsd, p, in, cols, rows))
        return 1.0f;
    return laneScore(p, in, cols, rows, avx2);
}

// ---- the rotated score ------------------------------------------------------------

struct RotatedSampler {
    const uint8_t* img;
    int width, stride, height;
    float centreX, centreY, sinA, cosA, halfWidth, halfHeight;

    // The bilinear image value under template sample (i, j); false when the
    // sample's 2x2 cell is not inside the image.
    bool sample(int64_t i, int64_t j, float& value) const {
        const float u = float(i) - halfWidth;
        const float v = float(j) - halfHeight;
        const float x = centreX + u * cosA - v * sinA;
        const float y = centreY + u * sinA + v * cosA;
        int xi, yi;
        if (!truncToInt(x, xi) || !truncToInt(y, yi)) return false;
        if (xi < 0 || xi >= width - 1 || yi < 0 || yi >= height - 1) return false;
        const float fx = x - float(xi), fy = y - float(yi);
        const uint8_t* p = img + pixelOffset(xi, yi, stride);
        value = (1.0f - fx) * (1.0f - fy) * float(p[0]) + fx * (1.0f - fy) * float(p[1]) +
                (1.0f - fx) * fy * float(p[stride]) + fx * fy * float(p[stride + 1]);
        return true;
    }
};

// The same samples when the template is not rotated and every sample falls
// on a pixel: with a sine of 0 and a cosine of 1 the position is centre +
// (i - half) exactly, the fractions are 0 and the bilinear sum is the pixel
// itself (1 * pixel + 0 + 0 + 0).
struct PixelSampler {
    const uint8_t* img;
    int64_t width, stride, height, x0, y0;  // image pixel of template sample (0, 0)

    bool sample(int64_t i, int64_t j, float& value) const {
        const int64_t x = x0 + i, y = y0 + j;
        if (x < 0 || x >= width - 1 || y < 0 || y >= height - 1) return false;
        value = float(img[y * stride + x]);
        return true;
    }
};

// Sizes and positions up to this are whole floats whose sums stay exact.
constexpr float kExactWhole = 4194304.0f;  // 2^22

bool isExactWhole(float v) { return std::fabs(v) <= kExactWhole && v == std::trunc(v); }

template <typename Sampler>
float rotatedScore(const Sampler& sampler, const uint8_t* tpl, int tplWidth, int tplStride,
                   int tplHeight, int64_t s, const uint8_t* mask, bool skipOutside, bool useMsd) {
    auto maskedOut = [&](int64_t i, int64_t j) {
        return mask != nullptr && mask[j * int64_t(tplStride) + i] == 0;
    };
    auto tplAt = [&](int64_t i, int64_t j) { return tpl[j * int64_t(tplStride) + i]; };

    double sumImg = 0.0, sumTpl = 0.0;
    int64_t countImg = 0, countTpl = 0;
    for (int64_t j = 0; j < tplHeight; j += s)
        for (int64_t i = 0; i < tplWidth; i += s) {
            if (maskedOut(i, j)) continue;
            sumTpl += tplAt(i, j);
            ++countTpl;
            float value;
            if (sampler.sample(i, j, value)) {
                sumImg += double(value);
                ++countImg;
            }
        }
    if (countImg == 0) return 1.0f;
    int meanImgInt = 0, meanTplInt = 0;
    truncToInt(sumImg / double(countImg), meanImgInt);
    truncToInt(sumTpl / double(countTpl), meanTplInt);
    const float meanImg = float(meanImgInt), meanTpl = float(meanTplInt);

    double cross = 0.0, energyImg = 0.0, energyTpl = 0.0, sum = 0.0;
    int64_t count = 1;
    for (int64_t j = 0; j < tplHeight; j += s)
        for (int64_t i = 0; i < tplWidth; i += s) {
            if (maskedOut(i, j)) continue;
            float value;
            const bool inside = sampler.sample(i, j, value);
            if (useMsd) {
                if (inside) {
                    const float diff = (value - meanImg) - (float(tplAt(i, j)) - meanTpl);
                    sum += double(diff * diff);
                } else if (!skipOutside) {
                    sum += kFullRangeSquared;
                }
                ++count;
                continue;
            }
            float dI = 1.0f, dT = 1.0f;
            if (inside) {
                dI = unitIfSmall(value - meanImg);
                dT = unitIfSmall(float(tplAt(i, j)) - meanTpl);
            } else if (!skipOutside) {
                dI = 255.0f;
            }
            cross += double(dT * dI);
            energyImg += double(dI * dI);
            energyTpl += double(dT * dT);
        }
    if (useMsd) return float(msdScore(sum, count));
    return float(correlationScore(cross, energyImg, energyTpl));
}

}  // namespace

float matchTemplateScore(const uint8_t* img, int width, int stride, int height, const uint8_t* tpl,
                         int tplWidth, int tplStride, int tplHeight, int centreX, int centreY,
                         int step, const uint8_t* mask, bool skipOutside, bool useMsd) {
    return unrotatedScore(img, width, stride, height, tpl, tplWidth, tplStride, tplHeight, centreX,
                          centreY, step, mask, skipOutside, useMsd, cpuRuns(CpuLevel::Avx2));
}

TemplatePlacements::TemplatePlacements(const uint8_t* img, int width, int stride, int height,
                                       const uint8_t* tpl, int tplWidth, int tplStride,
                                       int tplHeight, int step, const uint8_t* mask)
    : img_(img),
      width_(width),
      stride_(stride),
      height_(height),
      tpl_(tpl),
      tplWidth_(tplWidth),
      tplStride_(tplStride),
      tplHeight_(tplHeight),
      step_(step),
      mask_(mask),
      avx2_(cpuRuns(CpuLevel::Avx2)) {
    // Step 1 reads the buffers as they are; invalid buffers and sizes get
    // matchTemplateScore's answers.
    if (img == nullptr || tpl == nullptr || width < 1 || height < 1 || tplWidth < 1 ||
        tplHeight < 1 || stride < width || tplStride < tplWidth || step <= 1)
        return;
    const int64_t s = step;
    tplCols_ = (int64_t(tplWidth) - 1) / s + 1;
    tplRows_ = (int64_t(tplHeight) - 1) / s + 1;
    const int64_t tplBytes = tplCols_ * tplRows_ * (mask ? 2 : 1);
    const int64_t imgBytes = int64_t(width) * height;
    if (tplBytes + imgBytes > kMaxPackedBytes) return;
    // Eight bytes more, so that the last row's samples may be read eight at a time.
    storage_.resize(size_t(tplBytes + imgBytes + 8));
    uint8_t* out = storage_.data();
    packSamples(tpl, s * tplStride, tplRows_, tplCols_, s, tplWidth, out, avx2_);
    if (mask)
        packSamples(mask, s * tplStride, tplRows_, tplCols_, s, tplWidth,
                    out + tplCols_ * tplRows_, avx2_);
    for (int64_t py = 0; py < std::min<int64_t>(s, height); ++py)
        for (int64_t px = 0; px < std::min<int64_t>(s, width); ++px)
            packSamples(img + py * int64_t(stride) + px, s * stride, planeRows(py), planeCols(px),
                        s, width - px, out + planeOffset(px, py), avx2_);
    packed_ = true;
}

int64_t TemplatePlacements::planeCols(int64_t px) const {
    return px < width_ ? (width_ - px - 1) / step_ + 1 : 0;
}

int64_t TemplatePlacements::planeRows(int64_t py) const {
    return py < height_ ? (height_ - py - 1) / step_ + 1 : 0;
}

// Plane (px, py) follows the planes of every lower remainder of row (each
// such row of planes holds all width_ columns) and the planes of lower
// column remainders in its own row.
int64_t TemplatePlacements::planeOffset(int64_t px, int64_t py) const {
    int64_t rowsBefore = 0, colsBefore = 0;
    for (int64_t r = 0; r < py; ++r) rowsBefore += planeRows(r);
    for (int64_t c = 0; c < px; ++c) colsBefore += planeCols(c);
    return tplCols_ * tplRows_ * (mask_ ? 2 : 1) + int64_t(width_) * rowsBefore +
           planeRows(py) * colsBefore;
}

float TemplatePlacements::score(int centreX, int centreY, bool skipOutside, bool useMsd) const {
    if (!packed_)
        return unrotatedScore(img_, width_, stride_, height_, tpl_, tplWidth_, tplStride_,
                              tplHeight_, centreX, centreY, step_, mask_, skipOutside, useMsd,
                              avx2_);
    const int64_t s = step_;
    Placement p;
    InsideBlock in;
    int64_t cols, rows;
    if (!place(img_, width_, stride_, height_, tpl_, tplWidth_, tplStride_, tplHeight_, centreX,
               centreY, s, mask_, skipOutside, useMsd, p, in, cols, rows))
        return 1.0f;
    // The first inside sample's pixel, and the plane that holds it and every
    // sample after it.
    const int64_t x = p.x0 + in.cLo * s, y = p.y0 + in.rLo * s;
    const int64_t pitch = planeCols(x % s);
    const int64_t firstSample = in.rLo * tplCols_ + in.cLo;
    const uint8_t* packedTpl = storage_.data();
    const int64_t n = in.cHi - in.cLo;
    const SampleBlock block{packedTpl + planeOffset(x % s, y % s) + (y / s) * pitch + x / s,
                            packedTpl + firstSample,
                            mask_ ? packedTpl + tplCols_ * tplRows_ + firstSample : nullptr,
                            pitch,
                            tplCols_,
                            in.rHi - in.rLo,
                            n,
                            1,
                            n + 8};
    return blockScore(p, block, outsideSamples(p, in, cols, rows), avx2_);
}

float matchTemplateScoreRotated(const uint8_t* img, int width, int stride, int height,
                                const uint8_t* tpl, int tplWidth, int tplStride, int tplHeight,
                                float centreX, float centreY, int step, const uint8_t* mask,
                                float angleDeg, bool skipOutside, bool useMsd) {
    if (img == nullptr || tpl == nullptr) return 0.0f;
    if (width < 1 || height < 1 || tplWidth < 1 || tplHeight < 1) return 1.0f;
    if (stride < width || tplStride < tplWidth) return 0.0f;
    const int64_t s = std::max(step, 1);
    const float halfWidth = float(tplWidth) * 0.5f, halfHeight = float(tplHeight) * 0.5f;
    if (angleDeg == 0.0f && isExactWhole(centreX) && isExactWhole(centreY) &&
        isExactWhole(halfWidth) && isExactWhole(halfHeight) && float(width) <= kExactWhole &&
        float(height) <= kExactWhole) {
        const PixelSampler pixels{img,
                                  width,
                                  stride,
                                  height,
                                  int64_t(centreX) - int64_t(halfWidth),
                                  int64_t(centreY) - int64_t(halfHeight)};
        return rotatedScore(pixels, tpl, tplWidth, tplStride, tplHeight, s, mask, skipOutside,
                            useMsd);
    }
    const float a = angleDeg / 180.0f * 3.14159f;
    const RotatedSampler sampler{img,     width,       stride,      height,    centreX,
                                 centreY, std::sin(a), std::cos(a), halfWidth, halfHeight};
    return rotatedScore(sampler, tpl, tplWidth, tplStride, tplHeight, s, mask, skipOutside,
                        useMsd);
}

}  // namespace imaging
