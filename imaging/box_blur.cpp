#include "box_blur.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/cpu_features.h"
#include "base/numeric.h"
#include "exact_divider16.h"

// Both passes slide a running window sum one pixel at a time and divide it
// by the window size with truncation. Windows of up to 255 pixels (radius
// 127) keep their sums below 2^16: the sums then live in uint16 lanes and
// the division is an exact multiply-high sequence, so the row pass runs as a
// vector prefix sum and the column pass as plain loops the compiler
// vectorises (built for AVX2 and for the baseline, see runOnBestCpuLevel).
// Larger windows take a scalar path with 64-bit sums.

namespace imaging {

namespace {

constexpr int kMaxNarrowRadius = 127;

struct Scratch {
    // Packed width x height, the row pass's output: every byte is written
    // before the column pass reads it, so it is not cleared first.
    std::unique_ptr<uint8_t[]> rowMeans;
    std::vector<uint8_t> paddedRow;
    std::vector<uint16_t> sums16;
    std::vector<uint64_t> sums64;
};

// ---- radius up to 127 --------------------------------------------------------

// One row: padded[j] = row[clamp(j - r)] for j = 0..width + 2r, so the window
// of x is padded[x..x + 2r] and every step adds padded[x + 2r + 1] and drops
// padded[x], the same pixels the clamped window indices name.
TARVIK_ALWAYS_INLINE inline void rowMeansNarrow(const uint8_t* padded, uint8_t* out, int width,
                                               int r, Divider16 d) {
    const int span = 2 * r + 1;
    uint32_t s = 0;
    for (int k = 0; k < span; ++k) s += padded[k];
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i multiplier = _mm_set1_epi16(int16_t(d.multiplier));
    const __m128i shift = _mm_cvtsi32_si128(d.shift);
    __m128i carry = _mm_set1_epi16(int16_t(s));
    for (; x + 8 <= width; x += 8) {
        __m128i entering, leaving;
        entering = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(padded + x + span));
        leaving = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(padded + x));
        const __m128i delta =
            _mm_sub_epi16(_mm_unpacklo_epi8(entering, zero), _mm_unpacklo_epi8(leaving, zero));
        // Exclusive prefix sum of the steps: lane k gets the sum of steps 0..k-1.
        __m128i prefix = _mm_slli_si128(delta, 2);
        prefix = _mm_add_epi16(prefix, _mm_slli_si128(prefix, 2));
        prefix = _mm_add_epi16(prefix, _mm_slli_si128(prefix, 4));
        prefix = _mm_add_epi16(prefix, _mm_slli_si128(prefix, 8));
        const __m128i sums = _mm_add_epi16(carry, prefix);
        const __m128i t = _mm_mulhi_epu16(sums, multiplier);
        const __m128i q =
            _mm_srl_epi16(_mm_add_epi16(t, _mm_srli_epi16(_mm_sub_epi16(sums, t), 1)), shift);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(q, q));
        // The window sum at x + 8, in every lane.
        const __m128i next = _mm_shufflehi_epi16(_mm_add_epi16(sums, delta), 0xFF);
        carry = _mm_unpackhi_epi64(next, next);
    }
    s = uint16_t(_mm_cvtsi128_si32(carry));
#endif
    for (; x < width; ++x) {
        out[x] = uint8_t(divide16(uint16_t(s), d));
        s = s + padded[x + span] - padded[x];
    }
}

TARVIK_ALWAYS_INLINE inline void addRow16(uint16_t* sums, const uint8_t* row, int width,
                                         uint16_t times) {
    for (int x = 0; x < width; ++x) sums[x] = uint16_t(sums[x] + row[x] * times);
}

TARVIK_ALWAYS_INLINE inline void columnStep16(uint16_t* sums, const uint8_t* entering,
                                             const uint8_t* leaving, uint8_t* out, int width,
                                             Divider16 d) {
    for (int x = 0; x < width; ++x) {
        const uint16_t s = sums[x];
        const uint16_t t = uint16_t((uint32_t(s) * d.multiplier) >> 16);
        out[x] = uint8_t(uint16_t(t + uint16_t(uint16_t(s - t) >> 1)) >> d.shift);
        sums[x] = uint16_t(s + entering[x] - leaving[x]);
    }
}

void blurNarrow(uint8_t* img, int width, int stride, int height, int r, Scratch& scratch) {
    const Divider16 d = makeDivider16(unsigned(2 * r + 1));
    uint8_t* means = scratch.rowMeans.get();
    uint8_t* padded = scratch.paddedRow.data();
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = img + pixelOffset(0, y, stride);
        std::memset(padded, row[0], size_t(r));
        std::memcpy(padded + r, row, size_t(width));
        std::memset(padded + r + width, row[width - 1], size_t(r) + 1);
        uint8_t* rowMeans = means + pixelOffset(0, y, width);
        runOnBestCpuLevel(
            [&]() TARVIK_ALWAYS_INLINE { rowMeansNarrow(padded, rowMeans, width, r, d); });
    }

    uint16_t* sums = scratch.sums16.data();
    std::fill(sums, sums + width, uint16_t(0));
    // The window of row 0: r copies of row 0 above it, rows 0..r (clamped) below.
    runOnBestCpuLevel([&]() TARVIK_ALWAYS_INLINE { addRow16(sums, means, width, uint16_t(r)); });
    for (int k = 0; k <= r; ++k) {
        const uint8_t* row = means + pixelOffset(0, std::min(k, height - 1), width);
        runOnBestCpuLevel([&]() TARVIK_ALWAYS_INLINE { addRow16(sums, row, width, 1); });
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* entering = means + pixelOffset(0, std::min(y + r + 1, height - 1), width);
        const uint8_t* leaving = means + pixelOffset(0, std::max(y - r, 0), width);
        uint8_t* out = img + pixelOffset(0, y, stride);
        runOnBestCpuLevel([&]() TARVIK_ALWAYS_INLINE {
            columnStep16(sums, entering, leaving, out, width, d);
        });
    }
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
        scratch.paddedRow.resize(size_t(width) + 2 * size_t(radius) + 1);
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
