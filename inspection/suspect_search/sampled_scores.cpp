#include "inspection/suspect_search/sampled_scores.h"

#include <emmintrin.h>

#include <algorithm>

#include "imaging/numeric.h"

namespace tarvik {

namespace {

constexpr int kStep = 5;
constexpr int kLanes = 16;
constexpr double kCubeRange = 16581375.0;  // 255^3
// Groups of 16 samples a lane may gather before its sums are widened: four
// cubes of at most 255^3 per group and lane stay below 2^32 for 64 groups,
// byte counts below 256 for 255.
constexpr int kGroupsPerFlush = 32 * kLanes;

int sampleCount(int size) { return size > 0 ? (size + kStep - 1) / kStep : 0; }

// The cubes of 16 byte differences, added into four 32-bit lanes.
inline __m128i addCubes(__m128i acc, __m128i d) {
    const __m128i zero = _mm_setzero_si128();
    for (__m128i half : {_mm_unpacklo_epi8(d, zero), _mm_unpackhi_epi8(d, zero)}) {
        const __m128i square = _mm_mullo_epi16(half, half);  // at most 65025
        const __m128i lo = _mm_mullo_epi16(square, half);
        const __m128i hi = _mm_mulhi_epu16(square, half);
        acc = _mm_add_epi32(acc, _mm_unpacklo_epi16(lo, hi));
        acc = _mm_add_epi32(acc, _mm_unpackhi_epi16(lo, hi));
    }
    return acc;
}

// |a - b| of 16 bytes.
inline __m128i absDifference(__m128i a, __m128i b) {
    return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
}

inline uint64_t laneSum32(__m128i v) {
    alignas(16) uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
    return uint64_t(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
}

// Sum of 16 bytes.
inline uint64_t byteSum(__m128i v) {
    const __m128i s = _mm_sad_epu8(v, _mm_setzero_si128());
    return uint64_t(_mm_cvtsi128_si32(s)) + uint64_t(_mm_cvtsi128_si32(_mm_srli_si128(s, 8)));
}

inline __m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

struct Corner {
    int x, y;
    bool inside;
};
Corner cornerOf(int w, int h, int tw, int th, int cx, int cy) {
    const int64_t x = int64_t(cx) - tw / 2, y = int64_t(cy) - th / 2;
    return {int(x), int(y), x >= 0 && y >= 0 && x + tw < w && y + th < h};
}

}  // namespace

void FifthColumns::build(const uint8_t* img, int width, int stride, int height) {
    rowLength_ = size_t(sampleCount(width));
    planeBytes_ = rowLength_ * size_t(std::max(height, 0));
    // Room for a whole group of 16 read from any sample.
    data_.assign(kStep * planeBytes_ + kLanes, 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = img + imaging::pixelOffset(0, y, stride);
        for (int p = 0; p < kStep; ++p) {
            uint8_t* out = data_.data() + size_t(p) * planeBytes_ + size_t(y) * rowLength_;
            for (int x = p, k = 0; x < width; x += kStep, ++k) out[k] = row[x];
        }
    }
}

PackedSamples packSamples(const uint8_t* tpl, int tw, int tstride, int th, const uint8_t* mask,
                          int maskStride) {
    PackedSamples s;
    s.rows = sampleCount(th);
    s.columns = sampleCount(tw);
    s.rowLength = (s.columns + kLanes - 1) / kLanes * kLanes;
    s.value.assign(size_t(s.rows) * s.rowLength, 0);
    s.valid.assign(size_t(s.rows) * s.rowLength, 0);
    for (int i = 0; i < s.rows; ++i)
        for (int j = 0; j < s.columns; ++j) {
            const size_t at = size_t(i) * s.rowLength + j;
            s.value[at] = tpl[imaging::pixelOffset(kStep * j, kStep * i, tstride)];
            const bool counts = !mask || mask[imaging::pixelOffset(kStep * j, kStep * i, maskStride)] == 0;
            s.valid[at] = counts ? 0xFF : 0;
        }
    return s;
}

QuadrantScorer::QuadrantScorer(const FifthColumns& img, int w, int h, const uint8_t* tpl,
                               const uint8_t* tmask, int tmaskStride, int tw, int tstride, int th)
    : img_(img), w_(w), h_(h), tw_(tw), th_(th),
      samples_(packSamples(tpl, tw, tstride, th, tmask, tmaskStride)) {
    // Sample column j lies in the right quadrants when 5 j >= tw / 2 + 1.
    const int splitColumn = sampleCount(tw / 2 + 1);
    splitRow_ = sampleCount(th / 2 + 1);
    leftValid_ = samples_.valid;
    rightValid_ = samples_.valid;
    for (int i = 0; i < samples_.rows; ++i)
        for (int j = 0; j < samples_.rowLength; ++j)
            (j < splitColumn ? rightValid_ : leftValid_)[size_t(i) * samples_.rowLength + j] = 0;
    for (int q = 0; q < 4; ++q) count_[q] = 1;
    for (int i = 0; i < samples_.rows; ++i)
        for (int j = 0; j < samples_.rowLength; ++j) {
            const size_t at = size_t(i) * samples_.rowLength + j;
            const int lower = i >= splitRow_ ? 2 : 0;
            count_[lower] += leftValid_[at] != 0;
            count_[lower + 1] += rightValid_[at] != 0;
        }
}

double QuadrantScorer::score(int cx, int cy) const {
    const Corner c = cornerOf(w_, h_, tw_, th_, cx, cy);
    if (!c.inside) return 0.0;
    uint64_t sum[4] = {0, 0, 0, 0}, nonZero[4] = {0, 0, 0, 0};
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < samples_.rows; ++i) {
        const uint8_t* a = img_.at(c.x, c.y + kStep * i);
        const uint8_t* t = samples_.valueRow(i);
        const uint8_t* left = leftValid_.data() + size_t(i) * samples_.rowLength;
        const uint8_t* right = rightValid_.data() + size_t(i) * samples_.rowLength;
        const int lower = i >= splitRow_ ? 2 : 0;
        for (int start = 0; start < samples_.rowLength; start += kGroupsPerFlush) {
            const int end = std::min(start + kGroupsPerFlush, samples_.rowLength);
            __m128i sumL = zero, sumR = zero, nzL = zero, nzR = zero;
            for (int j = start; j < end; j += kLanes) {
                const __m128i av = load(a + j), tv = load(t + j);
                const __m128i vl = load(left + j), vr = load(right + j);
                const __m128i d = absDifference(av, tv);
                sumL = addCubes(sumL, _mm_and_si128(d, vl));
                sumR = addCubes(sumR, _mm_and_si128(d, vr));
                // 0xFF where a or t is non-zero; subtracting -1 counts it.
                const __m128i material = _mm_xor_si128(
                    _mm_cmpeq_epi8(_mm_or_si128(av, tv), zero), _mm_set1_epi8(-1));
                nzL = _mm_sub_epi8(nzL, _mm_and_si128(material, vl));
                nzR = _mm_sub_epi8(nzR, _mm_and_si128(material, vr));
            }
            sum[lower] += laneSum32(sumL);
            sum[lower + 1] += laneSum32(sumR);
            nonZero[lower] += byteSum(nzL);
            nonZero[lower + 1] += byteSum(nzR);
        }
    }
    struct Entry {
        double s;
        uint64_t nonZero;
    };
    Entry e[4];
    for (int q = 0; q < 4; ++q)
        e[q] = {1.0 - (static_cast<double>(sum[q]) / static_cast<double>(count_[q])) / kCubeRange,
                nonZero[q]};
    std::stable_sort(e, e + 4, [](const Entry& a, const Entry& b) { return a.s > b.s; });
    for (int place = 0, examined = 0; examined < 3; ++examined) {
        if (e[place].nonZero < 10)
            std::rotate(e + place, e + place + 1, e + 4);
        else
            ++place;
    }
    return 0.6 * e[0].s + 0.3 * e[1].s + 0.07 * e[2].s + 0.03 * e[3].s;
}

CubedDifferenceScorer::CubedDifferenceScorer(const FifthColumns& img, const FifthColumns& mask,
                                             const uint8_t* tpl, int tw, int tstride, int th)
    : img_(img), mask_(mask), tw_(tw), th_(th), samples_(packSamples(tpl, tw, tstride, th, nullptr, 0)) {}

double CubedDifferenceScorer::score(int x0, int y0, int w, int h, int cx, int cy,
                                    bool* fewSamples) const {
    *fewSamples = false;
    const Corner c = cornerOf(w, h, tw_, th_, cx, cy);
    if (!c.inside) return 0.0;
    const __m128i zero = _mm_setzero_si128();
    uint64_t sum = 0, taken = 0;
    for (int i = 0; i < samples_.rows; ++i) {
        const int y = y0 + c.y + kStep * i;
        const uint8_t* a = img_.at(x0 + c.x, y);
        const uint8_t* m = mask_.at(x0 + c.x, y);
        const uint8_t* t = samples_.valueRow(i);
        const uint8_t* inTemplate = samples_.validRow(i);
        for (int start = 0; start < samples_.rowLength; start += kGroupsPerFlush) {
            const int end = std::min(start + kGroupsPerFlush, samples_.rowLength);
            __m128i cubes = zero, counted = zero;
            for (int j = start; j < end; j += kLanes) {
                const __m128i valid =
                    _mm_and_si128(_mm_cmpeq_epi8(load(m + j), zero), load(inTemplate + j));
                cubes = addCubes(cubes, _mm_and_si128(absDifference(load(a + j), load(t + j)), valid));
                counted = _mm_sub_epi8(counted, valid);
            }
            sum += laneSum32(cubes);
            taken += byteSum(counted);
        }
    }
    const int64_t count = 1 + int64_t(taken);
    if (count < 10) *fewSamples = true;
    return 1.0 - (static_cast<double>(sum) / static_cast<double>(count)) / kCubeRange;
}

}  // namespace tarvik
