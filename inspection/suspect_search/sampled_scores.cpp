#include "inspection/suspect_search/sampled_scores.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "base/cpu_features.h"
#include "base/numeric.h"

namespace tarvik {

namespace {

constexpr int kStep = 5;
constexpr int kGroup = 32;                 // template rows are padded to whole groups of this many
constexpr double kCubeRange = 16581375.0;  // 255^3
// Samples a lane sum may gather before it is widened: a 32-bit lane takes
// at most four cubes of 255^3 per 16 or 32 samples, below 2^32 for 32 groups
// of 32; byte counters take one per group, below 256.
constexpr int kSamplesPerFlush = 32 * kGroup;

// Rounds up because sample 0 always counts: size 10 gives 2 samples (0 and 5), size 11 gives 3.
// Sizes of 0 or less give none.
int sampleCount(int size) { return size > 0 ? (size + kStep - 1) / kStep : 0; }

// ---- Kernels: the sums of one position, row by row --------------------------
//
// The cubes gather in 32-bit lanes and the counts in byte lanes; both are
// widened into 64 bits before kMaxGroups groups have gone into them.

constexpr int kMaxGroups = 32;

// The quadrant kernels use A for the left half and B for the right; the tile kernels fill only A.
struct Sums {
    uint64_t cubesA = 0, cubesB = 0;  // under masks A and B
    uint64_t countA = 0, countB = 0;
};

// The rows of one sample row: image samples a, template samples t, and per
// kernel two masks or a mask and the image's own mask.
struct RowWalk {
    const uint8_t* a;  // first image row
    // The image mask is advanced by this step too, so image and mask planes must have equal row
    // lengths.
    size_t aStep;      // to the next sample row
    const uint8_t* m;  // first image-mask row (tiles), or null
    const uint8_t* t;  // packed template rows
    const uint8_t* validA;
    const uint8_t* validB;  // second mask (quadrants), or null
    // A multiple of 32, so the 16-byte and the 32-byte kernels both end exactly at the end of a
    // row.
    int rowLength;          // whole groups
    int rows;
};

// The two kernels are written once, in sampled_score_sums.inc, over the lane
// operations `Lanes` of the namespace that includes it, and built twice:
// over SSE2's 16-byte lanes for any x86-64 processor, and over AVX2's
// 32-byte lanes in a stretch compiled for AVX2. Their sums are exact
// integers, so both builds give the same.

namespace sse2 {

struct Lanes {
    using Vector = __m128i;
    static constexpr int kBytes = 16;

    static Vector load(const uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static Vector zero() { return _mm_setzero_si128(); }
    static Vector both(Vector a, Vector b) { return _mm_and_si128(a, b); }
    static Vector either(Vector a, Vector b) { return _mm_or_si128(a, b); }
    // 0xFF where a byte is 0 (isZero) or is not (isNonZero), 0 elsewhere.
    static Vector isZero(Vector v) { return _mm_cmpeq_epi8(v, zero()); }
    static Vector isNonZero(Vector v) { return _mm_xor_si128(isZero(v), _mm_set1_epi8(-1)); }
    // One more in each byte counter whose mask byte is 0xFF.
    static Vector count(Vector counters, Vector mask) { return _mm_sub_epi8(counters, mask); }
    static Vector absDifference(Vector a, Vector b) {
        return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
    }
    // The cubes of 16 byte differences, added into four 32-bit lanes.
    static Vector addCubes(Vector acc, Vector d) {
        for (Vector half : {_mm_unpacklo_epi8(d, zero()), _mm_unpackhi_epi8(d, zero())}) {
            const Vector square = _mm_mullo_epi16(half, half);  // at most 65025
            const Vector lo = _mm_mullo_epi16(square, half);
            const Vector hi = _mm_mulhi_epu16(square, half);
            acc = _mm_add_epi32(acc, _mm_unpacklo_epi16(lo, hi));
            acc = _mm_add_epi32(acc, _mm_unpackhi_epi16(lo, hi));
        }
        return acc;
    }
    // The sum of the 32-bit lanes, and of the byte lanes.
    static uint64_t laneSum(Vector v) {
        alignas(16) uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
        return uint64_t(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
    }
    static uint64_t byteSum(Vector v) {
        const Vector s = _mm_sad_epu8(v, zero());
        return uint64_t(_mm_cvtsi128_si32(s)) + uint64_t(_mm_cvtsi128_si32(_mm_srli_si128(s, 8)));
    }
};

#include "inspection/suspect_search/sampled_score_sums.inc"

}  // namespace sse2

#pragma GCC push_options
#pragma GCC target("avx2")

namespace avx2 {

struct Lanes {
    using Vector = __m256i;
    static constexpr int kBytes = 32;

    static Vector load(const uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static Vector zero() { return _mm256_setzero_si256(); }
    static Vector both(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    static Vector either(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    static Vector isZero(Vector v) { return _mm256_cmpeq_epi8(v, zero()); }
    static Vector isNonZero(Vector v) {
        return _mm256_xor_si256(isZero(v), _mm256_set1_epi8(-1));
    }
    static Vector count(Vector counters, Vector mask) { return _mm256_sub_epi8(counters, mask); }
    static Vector absDifference(Vector a, Vector b) {
        return _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
    }
    // Lane order does not matter for the sums, so the in-lane unpacks serve.
    static Vector addCubes(Vector acc, Vector d) {
        const Vector halves[2] = {_mm256_unpacklo_epi8(d, zero()),
                                  _mm256_unpackhi_epi8(d, zero())};
        for (const Vector& half : halves) {
            const Vector square = _mm256_mullo_epi16(half, half);
            const Vector lo = _mm256_mullo_epi16(square, half);
            const Vector hi = _mm256_mulhi_epu16(square, half);
            acc = _mm256_add_epi32(acc, _mm256_unpacklo_epi16(lo, hi));
            acc = _mm256_add_epi32(acc, _mm256_unpackhi_epi16(lo, hi));
        }
        return acc;
    }
    static uint64_t laneSum(Vector v) {
        alignas(32) uint32_t lanes[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
        uint64_t s = 0;
        for (uint32_t l : lanes) s += l;
        return s;
    }
    static uint64_t byteSum(Vector v) {
        alignas(32) uint64_t lanes[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), _mm256_sad_epu8(v, zero()));
        return lanes[0] + lanes[1] + lanes[2] + lanes[3];
    }
};

#include "inspection/suspect_search/sampled_score_sums.inc"

}  // namespace avx2

#pragma GCC pop_options

// ---- Splitting a row into five phases --------------------------------------

void splitRowScalar(const uint8_t* row, int width, uint8_t* const out[kStep], int from) {
    // Column 13 goes to phase 3, index 2. Indices come from x itself, so the loop can start at any
    // column, such as where the vector blocks end.
    for (int x = from; x < width; ++x) out[x % kStep][x / kStep] = row[x];
}

// 80 bytes at a time: output byte k of phase p is input byte p + 5k, picked
// from the five 16-byte loads with one shuffle each.
__attribute__((target("ssse3"))) void splitRowSsse3(const uint8_t* row, int width,
                                                    uint8_t* const out[kStep]) {
    alignas(16) static const struct Shuffles {
        int8_t pick[kStep][kStep][16];  // [phase][load][output byte]
        Shuffles() {
            for (int p = 0; p < kStep; ++p)
                for (int l = 0; l < kStep; ++l)
                    for (int k = 0; k < 16; ++k) {
                        const int source = p + kStep * k;
                        pick[p][l][k] = int8_t(source / 16 == l ? source % 16 : -128);
                    }
        }
    } shuffles;
    int block = 0;
    for (; 80 * (block + 1) <= width; ++block) {
        const uint8_t* in = row + 80 * block;
        __m128i loads[kStep];
        for (int l = 0; l < kStep; ++l) loads[l] = sse2::Lanes::load(in + 16 * l);
        for (int p = 0; p < kStep; ++p) {
            __m128i v = _mm_setzero_si128();
            for (int l = 0; l < kStep; ++l)
                v = _mm_or_si128(
                    v,
                    _mm_shuffle_epi8(
                        loads[l],
                        sse2::Lanes::load(reinterpret_cast<const uint8_t*>(shuffles.pick[p][l]))));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out[p] + 16 * block), v);
        }
    }
    splitRowScalar(row, width, out, 80 * block);
}

struct Corner {
    int x, y;
    bool inside;
};
Corner cornerOf(int w, int h, int tw, int th, int cx, int cy) {
    // Formed in 64 bits against wrapping. x and y mean something only when inside is true, so
    // callers test that first.
    const int64_t x = int64_t(cx) - tw / 2, y = int64_t(cy) - th / 2;
    return {int(x), int(y), x >= 0 && y >= 0 && x + tw < w && y + th < h};
}

}  // namespace

void FifthColumns::build(const uint8_t* img, int width, int stride, int height) {
    rowLength_ = size_t(sampleCount(width));
    planeBytes_ = rowLength_ * size_t(std::max(height, 0));
    // Room for a whole group read from any sample; unused slots hold 0.
    const size_t bytes = kStep * planeBytes_ + kGroup;
    data_.reset(new uint8_t[bytes]);
    std::memset(data_.get() + kStep * planeBytes_, 0, kGroup);
    const bool fast = imaging::cpuRuns(imaging::CpuLevel::Ssse3);
    for (int y = 0; y < height; ++y) {
        uint8_t* out[kStep];
        for (int p = 0; p < kStep; ++p) {
            out[p] = data_.get() + size_t(p) * planeBytes_ + size_t(y) * rowLength_;
            if (p >= width % kStep && width % kStep != 0) out[p][rowLength_ - 1] = 0;
        }
        const uint8_t* row = img + imaging::pixelOffset(0, y, stride);
        if (fast)
            splitRowSsse3(row, width, out);
        else
            splitRowScalar(row, width, out, 0);
    }
}

PackedSamples packSamples(const uint8_t* tpl, int tw, int tstride, int th, const uint8_t* mask,
                          int maskStride) {
    PackedSamples s;
    s.rows = sampleCount(th);
    s.columns = sampleCount(tw);
    // Rounds up to whole groups: 41 sample columns take 64 bytes. The added slots keep value 0 and
    // valid 0, so they enter neither sums nor counts.
    s.rowLength = (s.columns + kGroup - 1) / kGroup * kGroup;
    s.value.assign(size_t(s.rows) * s.rowLength, 0);
    s.valid.assign(size_t(s.rows) * s.rowLength, 0);
    for (int i = 0; i < s.rows; ++i)
        for (int j = 0; j < s.columns; ++j) {
            const size_t at = size_t(i) * s.rowLength + j;
            s.value[at] = tpl[imaging::pixelOffset(kStep * j, kStep * i, tstride)];
            // Without a mask every template sample is valid.
            const bool counts =
                !mask || mask[imaging::pixelOffset(kStep * j, kStep * i, maskStride)] == 0;
            s.valid[at] = counts ? 0xFF : 0;
        }
    return s;
}

// Does the work that is the same for every position: it packs the template, splits the validity
// bytes into a left and a right set and counts the valid samples of each quadrant. The template
// mask alone decides these counts, so score() only has to sum.
QuadrantScorer::QuadrantScorer(const FifthColumns& img, int w, int h, const uint8_t* tpl,
                               const uint8_t* tmask, int tmaskStride, int tw, int tstride, int th)
    : img_(img),
      w_(w),
      h_(h),
      tw_(tw),
      th_(th),
      samples_(packSamples(tpl, tw, tstride, th, tmask, tmaskStride)) {
    // Sample column j lies in the right quadrants when 5 j >= tw / 2 + 1.
    const int splitColumn = sampleCount(tw / 2 + 1);
    // The first sample row of the lower quadrants: th = 100 gives sampleCount(51) = 11, so rows 0
    // to 10 (pixels 0 to 50) are upper and row 11 (pixel 55) is the first lower one.
    splitRow_ = sampleCount(th / 2 + 1);
    leftValid_ = samples_.valid;
    rightValid_ = samples_.valid;
    // Starting at 1 keeps the division in score() defined for a quadrant without valid samples.
    for (int q = 0; q < 4; ++q) count_[q] = 1;
    for (int i = 0; i < samples_.rows; ++i)
        for (int j = 0; j < samples_.rowLength; ++j) {
            const size_t at = size_t(i) * samples_.rowLength + j;
            (j < splitColumn ? rightValid_ : leftValid_)[at] = 0;
            const int lower = i >= splitRow_ ? 2 : 0;
            // Counting follows the clearing above, so a valid sample is counted in exactly one
            // quadrant.
            count_[lower] += leftValid_[at] != 0;
            count_[lower + 1] += rightValid_[at] != 0;
        }
}

double QuadrantScorer::score(int cx, int cy) const {
    const Corner c = cornerOf(w_, h_, tw_, th_, cx, cy);
    if (!c.inside) return 0.0;
    const RowWalk walk{img_.at(c.x, c.y),
                       kStep * img_.rowStride(),
                       nullptr,
                       samples_.value.data(),
                       leftValid_.data(),
                       rightValid_.data(),
                       samples_.rowLength,
                       samples_.rows};
    const int split = std::min(splitRow_, samples_.rows);
    const auto sums =
        imaging::cpuRuns(imaging::CpuLevel::Avx2) ? &avx2::quadrantSums : &sse2::quadrantSums;
    const Sums upper = sums(walk, 0, split);
    const Sums lower = sums(walk, split, samples_.rows);
    const uint64_t sum[4] = {upper.cubesA, upper.cubesB, lower.cubesA, lower.cubesB};
    const uint64_t nonZero[4] = {upper.countA, upper.countB, lower.countA, lower.countB};
    struct Entry {
        double s;
        uint64_t nonZero;
    };
    Entry e[4];
    for (int q = 0; q < 4; ++q)
        e[q] = {1.0 - (static_cast<double>(sum[q]) / static_cast<double>(count_[q])) / kCubeRange,
                nonZero[q]};
    std::stable_sort(e, e + 4, [](const Entry& a, const Entry& b) { return a.s > b.s; });
    // Sparse quadrants go behind the populated ones.
    for (int place = 0, examined = 0; examined < 3; ++examined) {
        if (e[place].nonZero < 10)
            std::rotate(e + place, e + place + 1, e + 4);
        else
            ++place;
    }
    return 0.6 * e[0].s + 0.3 * e[1].s + 0.07 * e[2].s + 0.03 * e[3].s;
}

// No template mask is given, so every sample inside the template is valid; the image's mask
// decides at each position which ones count.
CubedDifferenceScorer::CubedDifferenceScorer(const FifthColumns& img, const FifthColumns& mask,
                                             const uint8_t* tpl, int tw, int tstride, int th)
    : img_(img),
      mask_(mask),
      tw_(tw),
      th_(th),
      samples_(packSamples(tpl, tw, tstride, th, nullptr, 0)) {}

double CubedDifferenceScorer::score(int x0, int y0, int w, int h, int cx, int cy,
                                    bool* fewSamples) const {
    *fewSamples = false;
    const Corner c = cornerOf(w, h, tw_, th_, cx, cy);
    if (!c.inside) return 0.0;
    const uint8_t* a = img_.at(x0 + c.x, y0 + c.y);
    const RowWalk walk{a,
                       kStep * img_.rowStride(),
                       mask_.at(x0 + c.x, y0 + c.y),
                       samples_.value.data(),
                       samples_.valid.data(),
                       nullptr,
                       samples_.rowLength,
                       samples_.rows};
    const Sums r = imaging::cpuRuns(imaging::CpuLevel::Avx2) ? avx2::cubedSums(walk)
                                                             : sse2::cubedSums(walk);
    const uint64_t sum = r.cubesA, taken = r.countA;
    const int64_t count = 1 + int64_t(taken);
    if (count < 10) *fewSamples = true;
    return 1.0 - (static_cast<double>(sum) / static_cast<double>(count)) / kCubeRange;
}

}  // namespace tarvik
