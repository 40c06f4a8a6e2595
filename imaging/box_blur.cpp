#include "box_blur.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "base/cpu_features.h"
#include "base/numeric.h"
#include "exact_divider16.h"

#include <immintrin.h>

// Both passes slide a running window sum one pixel at a time and divide it
// by the window size with truncation. Windows of up to 255 pixels (radius
// 127) keep their sums below 2^16: the sums then live in uint16 lanes and
// the division is an exact multiply-high sequence, so both passes run on
// 16-bit vector lanes (AVX2 where the processor has it, SSE2 elsewhere); the
// row pass turns bands of rows into columns first.
// Larger windows take a scalar path with 64-bit sums.

namespace imaging {

namespace {

constexpr int kMaxNarrowRadius = 127;

struct Scratch {
    // Packed width x height, the row pass's output: every byte is written
    // before the column pass reads it, so it is not cleared first.
    std::unique_ptr<uint8_t[]> rowMeans;
    // The row pass's band: its pixels turned into columns, and their means;
    // and one row with its replicated ends, for the rows taken one by one.
    std::vector<uint8_t> bandColumns, bandMeans, paddedRow;
    std::vector<uint16_t> sums16;
    std::vector<uint64_t> sums64;
};

// ---- radius up to 127 --------------------------------------------------------

// The row pass takes 16 rows at a time, turned so that each row is a vector
// lane: its windows then slide down the columns of the band, with the same
// sums and divisions as the column pass.
constexpr int kBand = 16;

// A 16x16 block of bytes moved across its diagonal: byte j of in[i] becomes
// byte i of out[j]. Four rounds of interleaving the first eight rows with the
// last eight each rotate a byte's (row, column) bits by one place, so after
// four the row and column nibbles have swapped.
TARVIK_ALWAYS_INLINE inline void transposeBlock16(const uint8_t* const* in, uint8_t* const* out) {
    __m128i a[16], b[16];
    for (int i = 0; i < 16; ++i) a[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[i]));
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 8; ++i) {
            b[2 * i] = _mm_unpacklo_epi8(a[i], a[i + 8]);
            b[2 * i + 1] = _mm_unpackhi_epi8(a[i], a[i + 8]);
        }
        for (int i = 0; i < 16; ++i) a[i] = b[i];
    }
    for (int j = 0; j < 16; ++j) _mm_storeu_si128(reinterpret_cast<__m128i*>(out[j]), a[j]);
}

// The division's last step, a shift right by d.shift, is done as a
// multiply-high by 2^(16 - shift), which vector units have for 16-bit lanes
// (a shift by a count held in a variable makes a compiler widen the lanes).
// For the window sizes 3..255 the shift is 1..7, so the factor fits.
struct WindowDivider {
    Divider16 d;
    uint16_t factor;
    explicit WindowDivider(int span)
        : d(makeDivider16(unsigned(span))), factor(uint16_t(1u << (16 - d.shift))) {}

    uint8_t divide(uint16_t s) const {
        const uint16_t t = uint16_t((uint32_t(s) * d.multiplier) >> 16);
        const uint16_t u = uint16_t(t + uint16_t(uint16_t(s - t) >> 1));
        return uint8_t((uint32_t(u) * factor) >> 16);
    }
};

TARVIK_ALWAYS_INLINE inline void addRow16(uint16_t* sums, const uint8_t* row, int width,
                                          uint16_t times) {
    for (int x = 0; x < width; ++x) sums[x] = uint16_t(sums[x] + row[x] * times);
}

// The window step of a line of sums: out[x] = sums[x] / span, then sums[x] +=
// entering[x] - leaving[x]. The step and both passes are written once, in
// box_blur_narrow.inc, over the lanes `Lanes` of the namespace that includes
// it, and built twice: eight 16-bit lanes in SSE2 for any x86-64 processor,
// 16 in AVX2 in a stretch compiled for it. Every lane does the same integer
// operations, so both builds give the same.
TARVIK_ALWAYS_INLINE inline __m128i divide8(__m128i s, __m128i multiplier, __m128i factor) {
    const __m128i t = _mm_mulhi_epu16(s, multiplier);
    const __m128i u = _mm_add_epi16(t, _mm_srli_epi16(_mm_sub_epi16(s, t), 1));
    return _mm_mulhi_epu16(u, factor);
}

TARVIK_ALWAYS_INLINE inline __m128i widen8(const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                             _mm_setzero_si128());
}

// Eight lanes from x on while eight are left; returns the first x not done.
TARVIK_ALWAYS_INLINE inline int windowStep8(uint16_t* sums, const uint8_t* entering,
                                            const uint8_t* leaving, uint8_t* out, int x, int width,
                                            const WindowDivider& w) {
    const __m128i multiplier = _mm_set1_epi16(int16_t(w.d.multiplier));
    const __m128i factor = _mm_set1_epi16(int16_t(w.factor));
    for (; x + 8 <= width; x += 8) {
        __m128i* at = reinterpret_cast<__m128i*>(sums + x);
        const __m128i s = _mm_loadu_si128(at);
        const __m128i q = divide8(s, multiplier, factor);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(q, q));
        _mm_storeu_si128(
            at, _mm_sub_epi16(_mm_add_epi16(s, widen8(entering + x)), widen8(leaving + x)));
    }
    return x;
}

// A band of this many rows or fewer (the last of an image, or a whole image
// this short) takes its row windows one row at a time: turned into a band of
// 16 lanes it would mostly compute repeated rows.
constexpr int kFewRows = 3;

// One row's means: padded[j] = row[clamp(j - r)] for j = 0..width + 2r, so
// the window of x is padded[x..x + 2r] and every step adds padded[x + 2r + 1]
// and drops padded[x]. Eight windows at a time: the steps' prefix sum in the
// lanes added to the sum carried from the eight before.
inline void rowMeansOfRow(const uint8_t* row, int width, int r, const WindowDivider& w,
                          uint8_t* padded, uint8_t* out) {
    std::memset(padded, row[0], size_t(r));
    std::memcpy(padded + r, row, size_t(width));
    std::memset(padded + r + width, row[width - 1], size_t(r) + 1);
    const int span = 2 * r + 1;
    uint32_t s = 0;
    for (int k = 0; k < span; ++k) s += padded[k];
    const __m128i zero = _mm_setzero_si128();
    const __m128i multiplier = _mm_set1_epi16(int16_t(w.d.multiplier));
    const __m128i factor = _mm_set1_epi16(int16_t(w.factor));
    __m128i carry = _mm_set1_epi16(int16_t(s));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m128i entering =
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(padded + x + span));
        const __m128i leaving = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(padded + x));
        const __m128i delta =
            _mm_sub_epi16(_mm_unpacklo_epi8(entering, zero), _mm_unpacklo_epi8(leaving, zero));
        // Exclusive prefix sum of the steps: lane k gets the sum of steps 0..k-1.
        __m128i prefix = _mm_slli_si128(delta, 2);
        prefix = _mm_add_epi16(prefix, _mm_slli_si128(prefix, 2));
        prefix = _mm_add_epi16(prefix, _mm_slli_si128(prefix, 4));
        prefix = _mm_add_epi16(prefix, _mm_slli_si128(prefix, 8));
        const __m128i sums = _mm_add_epi16(carry, prefix);
        const __m128i q = divide8(sums, multiplier, factor);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(q, q));
        // The window sum at x + 8, in every lane.
        const __m128i next = _mm_shufflehi_epi16(_mm_add_epi16(sums, delta), 0xFF);
        carry = _mm_unpackhi_epi64(next, next);
    }
    s = uint16_t(_mm_cvtsi128_si32(carry));
    for (; x < width; ++x) {
        out[x] = w.divide(uint16_t(s));
        s = s + padded[x + span] - padded[x];
    }
}

namespace sse2 {

struct Lanes {
    static int step(uint16_t* sums, const uint8_t* entering, const uint8_t* leaving, uint8_t* out,
                    int width, const WindowDivider& w) {
        return windowStep8(sums, entering, leaving, out, 0, width, w);
    }
};

#include "box_blur_narrow.inc"

}  // namespace sse2

#pragma GCC push_options
#pragma GCC target("avx2")

namespace avx2 {

struct Lanes {
    // 16 lanes at a time, then eight.
    static int step(uint16_t* sums, const uint8_t* entering, const uint8_t* leaving, uint8_t* out,
                    int width, const WindowDivider& w) {
        const __m256i multiplier = _mm256_set1_epi16(int16_t(w.d.multiplier));
        const __m256i factor = _mm256_set1_epi16(int16_t(w.factor));
        int x = 0;
        for (; x + 16 <= width; x += 16) {
            __m256i* at = reinterpret_cast<__m256i*>(sums + x);
            const __m256i s = _mm256_loadu_si256(at);
            const __m256i t = _mm256_mulhi_epu16(s, multiplier);
            const __m256i u = _mm256_add_epi16(t, _mm256_srli_epi16(_mm256_sub_epi16(s, t), 1));
            const __m256i q = _mm256_mulhi_epu16(u, factor);
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(out + x),
                _mm_packus_epi16(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1)));
            const __m256i e = _mm256_cvtepu8_epi16(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(entering + x)));
            const __m256i l = _mm256_cvtepu8_epi16(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(leaving + x)));
            _mm256_storeu_si256(at, _mm256_sub_epi16(_mm256_add_epi16(s, e), l));
        }
        return windowStep8(sums, entering, leaving, out, x, width, w);
    }
};

#include "box_blur_narrow.inc"

}  // namespace avx2

#pragma GCC pop_options

void blurNarrow(uint8_t* img, int width, int stride, int height, int r, Scratch& scratch) {
    if (cpuRuns(CpuLevel::Avx2))
        avx2::blurNarrow(img, width, stride, height, r, scratch);
    else
        sse2::blurNarrow(img, width, stride, height, r, scratch);
}

// ---- larger radius -------------------------------------------------------------

// Sum of the clamped window of `radius` around index 0 of a line of `length`
// values, without walking the replicated part.
template <typename At>
uint64_t firstWindowSum(At at, int64_t length, int64_t radius) {
    uint64_t s = uint64_t(radius) * at(0);
    const int64_t last = std::min(radius, length - 1);
    for (int64_t k = 0; k <= last; ++k) s += at(k);
    if (radius > length - 1) s += uint64_t(radius - (length - 1)) * at(length - 1);
    return s;
}

void blurWide(uint8_t* img, int width, int stride, int height, int r, Scratch& scratch) {
    const uint64_t span = 2 * uint64_t(r) + 1;
    const int64_t reach = int64_t(r);
    uint8_t* means = scratch.rowMeans.get();
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = img + pixelOffset(0, y, stride);
        uint8_t* out = means + pixelOffset(0, y, width);
        uint64_t s = firstWindowSum([row](int64_t k) { return uint64_t(row[k]); }, width, reach);
        for (int64_t x = 0; x < width; ++x) {
            out[x] = uint8_t(s / span);
            s += row[std::min<int64_t>(x + reach + 1, width - 1)];
            s -= row[std::max<int64_t>(x - reach, 0)];
        }
    }
    uint64_t* sums = scratch.sums64.data();
    for (int x = 0; x < width; ++x)
        sums[x] = firstWindowSum(
            [means, x, width](int64_t k) { return uint64_t(means[k * width + x]); }, height, reach);
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* entering = means + std::min<int64_t>(y + reach + 1, height - 1) * width;
        const uint8_t* leaving = means + std::max<int64_t>(y - reach, 0) * width;
        uint8_t* out = img + y * stride;
        for (int x = 0; x < width; ++x) {
            out[x] = uint8_t(sums[x] / span);
            sums[x] = sums[x] + entering[x] - leaving[x];
        }
    }
}

bool validForBlur(const uint8_t* img, int width, int stride, int height, int radius) {
    return img != nullptr && width >= 1 && height >= 1 && stride >= width && radius >= 1;
}

void prepare(Scratch& scratch, int width, int height, int radius) {
    scratch.rowMeans = std::make_unique_for_overwrite<uint8_t[]>(imageBytes(width, height));
    if (radius <= kMaxNarrowRadius) {
        const size_t padded = size_t(width) + 2 * size_t(radius) + 1;
        scratch.paddedRow.resize(padded);
        if (height > kFewRows) {
            scratch.bandColumns.resize(padded * kBand);
            scratch.bandMeans.resize(size_t(width) * kBand);
        }
        scratch.sums16.resize(size_t(width));
    } else {
        scratch.sums64.resize(size_t(width));
    }
}

void blurOnce(uint8_t* img, int width, int stride, int height, int radius, Scratch& scratch) {
    if (radius <= kMaxNarrowRadius)
        blurNarrow(img, width, stride, height, radius, scratch);
    else
        blurWide(img, width, stride, height, radius, scratch);
}

}  // namespace

void boxBlurGray(uint8_t* img, int width, int stride, int height, int radius) {
    if (!validForBlur(img, width, stride, height, radius)) return;
    Scratch scratch;
    prepare(scratch, width, height, radius);
    blurOnce(img, width, stride, height, radius, scratch);
}

void boxBlur3Gray(uint8_t* img, int width, int stride, int height, float radius) {
    int r;
    if (!truncToInt(radius, r) || !validForBlur(img, width, stride, height, r)) return;
    Scratch scratch;
    prepare(scratch, width, height, r);
    for (int pass = 0; pass < 3; ++pass) blurOnce(img, width, stride, height, r, scratch);
}

}  // namespace imaging
