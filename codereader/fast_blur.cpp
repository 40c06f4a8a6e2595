#include "codereader/fast_blur.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "base/cpu_features.h"
#include "base/numeric.h"

namespace wenlo {

// The integral sums are whole numbers below 2^53, so every sum and
// difference of them here is exact and the order of the operations does not
// change a result. The running row sum is carried in integers, so no
// floating-point operation sits in the loop-carried chain.
void buildIntegralRowScalar(const uint8_t* row, const double* above, double* out, int width) {
    int64_t running = 0;
    if (above == nullptr) {
        for (int x = 0; x < width; ++x) {
            running += row[x];
            out[x] = static_cast<double>(running);
        }
    } else {
        for (int x = 0; x < width; ++x) {
            running += row[x];
            out[x] = static_cast<double>(running) + above[x];
        }
    }
}

// Eight pixels at a time: a prefix sum inside each half of the block, the
// low half's total added to the high half, then the running total of the
// blocks before, which is carried as a vector so that only one addition and
// one lane broadcast sit in the loop-carried chain.
__attribute__((target("avx2"))) void buildIntegralRowAvx2(const uint8_t* row, const double* above,
                                                          double* out, int width) {
    int x = 0;
    // 32-bit lanes hold the row's sums when they stay below 2^31.
    if (int64_t(width) * 255 <= INT32_MAX) {
        const __m256i lastLane = _mm256_set1_epi32(7);
        __m256i carry = _mm256_setzero_si256();
        for (; x + 8 <= width; x += 8) {
            __m256i v =
                _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x)));
            v = _mm256_add_epi32(v, _mm256_slli_si256(v, 4));
            v = _mm256_add_epi32(v, _mm256_slli_si256(v, 8));
            const __m256i halfTotals = _mm256_shuffle_epi32(v, 0xFF);
            v = _mm256_add_epi32(v, _mm256_permute2x128_si256(halfTotals, halfTotals, 0x08));
            v = _mm256_add_epi32(v, carry);
            carry = _mm256_permutevar8x32_epi32(v, lastLane);
            __m256d low = _mm256_cvtepi32_pd(_mm256_castsi256_si128(v));
            __m256d high = _mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1));
            if (above != nullptr) {
                low = _mm256_add_pd(low, _mm256_loadu_pd(above + x));
                high = _mm256_add_pd(high, _mm256_loadu_pd(above + x + 4));
            }
            _mm256_storeu_pd(out + x, low);
            _mm256_storeu_pd(out + x + 4, high);
        }
    }
    // The rest of the row goes on from the sums so far.
    int64_t running = x > 0 ? static_cast<int64_t>(out[x - 1] - (above ? above[x - 1] : 0.0)) : 0;
    for (; x < width; ++x) {
        running += row[x];
        out[x] = static_cast<double>(running) + (above ? above[x] : 0.0);
    }
}

namespace {

void buildIntegralRow(const uint8_t* row, const double* above, double* out, int width) {
    if (imaging::cpuRuns(imaging::CpuLevel::Avx2))
        buildIntegralRowAvx2(row, above, out, width);
    else
        buildIntegralRowScalar(row, above, out, width);
}

// Writes one output row from the integral rows `below` (the window's last
// row) and `above` (the row before its first; zeros when the window starts
// at row 0); `rows` is the window's height inside the image. The window sum
// of columns l..q is (below[q] - above[q]) - (below[l-1] - above[l-1]). A
// mean of pixel values lies in 0..255, so the interior converts it directly.
TARVIK_ALWAYS_INLINE inline void blurRow(uint8_t* out, const double* below, const double* above,
                                         int width, int radius, int rows) {
    const int r = radius;
    const int leftEnd = std::min(r + 1, width);         // windows that start at column 0
    const int rightStart = std::max(r + 1, width - r);  // windows that end at the last column
    for (int c = 0; c < leftEnd; ++c) {
        const int q = static_cast<int>(std::min<int64_t>(int64_t(c) + r, width - 1));
        out[c] =
            imaging::saturateToByte((below[q] - above[q]) / (static_cast<double>(rows) * (q + 1)));
    }
    const double fullArea = static_cast<double>(rows) * (2.0 * r + 1.0);
    for (int c = r + 1; c < width - r; ++c) {
        const double sum = (below[c + r] - above[c + r]) - (below[c - r - 1] - above[c - r - 1]);
        out[c] = static_cast<uint8_t>(static_cast<int>(sum / fullArea));
    }
    const double rowTotal = below[width - 1] - above[width - 1];
    for (int c = rightStart; c < width; ++c) {
        const int l = c - r;
        out[c] = imaging::saturateToByte((rowTotal - (below[l - 1] - above[l - 1])) /
                                         (static_cast<double>(rows) * (width - l)));
    }
}

}  // namespace

void fastBlurGray8(uint8_t* image, int width, int stride, int height, int radius) {
    // A window reaching max(width, height) - 1 pixels each way already covers
    // the whole image; a larger radius gives the same means.
    radius = std::min(radius, std::max(std::max(width, height) - 1, 1));

    // Output row r needs the integral rows r - radius - 1 and r + radius, so
    // the integral rows live in a ring of 2 * radius + 2 rows (the whole
    // image when that is smaller) that stays in cache while the two passes
    // run interleaved: each integral row is built as soon as the input row
    // is read, each output row written as soon as its last integral row
    // exists. Input rows are read before the output overwrites them.
    const int ringRows = static_cast<int>(std::min<int64_t>(height, 2 * int64_t(radius) + 2));
    std::unique_ptr<double[]> ring(new (std::nothrow) double[imaging::imageBytes(width, ringRows)]);
    std::unique_ptr<double[]> zeros(new (std::nothrow) double[static_cast<size_t>(width)]());
    if (!ring || !zeros) return;
    auto integralRow = [&](int y) {
        return ring.get() + imaging::pixelOffset(0, y % ringRows, width);
    };

    for (int64_t step = 0; step < int64_t(height) + radius; ++step) {
        if (step < height) {
            const int y = static_cast<int>(step);
            buildIntegralRow(image + imaging::pixelOffset(0, y, stride),
                             y > 0 ? integralRow(y - 1) : nullptr, integralRow(y), width);
        }
        const int64_t row = step - radius;
        if (row < 0) continue;
        const int r = static_cast<int>(row);
        const int top = r - radius;
        const int bottom = std::min(r + radius, height - 1);
        uint8_t* out = image + imaging::pixelOffset(0, r, stride);
        const double* below = integralRow(bottom);
        const double* above = top >= 1 ? integralRow(top - 1) : zeros.get();
        const int rows = bottom - std::max(top, 0) + 1;
        imaging::runOnBestCpuLevel([&]() TARVIK_ALWAYS_INLINE {
            blurRow(out, below, above, width, radius, rows);
        });
    }
}

}  // namespace wenlo
