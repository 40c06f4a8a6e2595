#include "gaussian_smooth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/cpu_features.h"
#include "base/numeric.h"

// Every output value is the double sum of weight x input over the taps in
// order, divided by the weight total and truncated. The sums are formed for
// many outputs side by side (one vector lane each), which keeps each lane's
// order of additions and so its exact result.

namespace imaging {

namespace {

constexpr float kMaxSigma = 40.0f;
constexpr int kMaxTaps = 241;

// The helpers below are always inlined, so the vector calling convention
// the compiler warns about never applies.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// Four doubles; in the baseline build the compiler splits it into two halves.
typedef double Double4 __attribute__((vector_size(32)));
typedef int32_t Int4 __attribute__((vector_size(16)));
typedef uint16_t Uint16x4 __attribute__((vector_size(8)));
constexpr size_t kColumnStrip = 128;

__attribute__((always_inline)) inline Double4 load4(const double* p) {
    Double4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The lanes of saturateToUint16 (no NaN can arise here).
__attribute__((always_inline)) inline Int4 truncateToUint16Range(Double4 q) {
    const Double4 top = {65535.0, 65535.0, 65535.0, 65535.0};
    const Double4 zero = {0.0, 0.0, 0.0, 0.0};
    q = q >= top ? top : q;
    q = q > zero ? q : zero;
    return __builtin_convertvector(q, Int4);
}

__attribute__((always_inline)) inline void store4(double* out, Int4 q) {
    const Double4 v = __builtin_convertvector(q, Double4);
    std::memcpy(out, &v, sizeof v);
}

__attribute__((always_inline)) inline void store4(uint16_t* out, Int4 q) {
    const Uint16x4 v = __builtin_convertvector(q, Uint16x4);
    std::memcpy(out, &v, sizeof v);
}

// out[x + i] = truncate((sum over k of weights[k] * sources[k][x + i]) / total)
// for the 4 * Vectors outputs from x.
template <int Vectors, typename Out>
__attribute__((always_inline)) inline void weightedBlock(const double* const* sources,
                                                         const double* weights, int taps,
                                                         double total, size_t x, Out* out) {
    Double4 acc[Vectors] = {};
    for (int k = 0; k < taps; ++k) {
        const double w = weights[k];
        const Double4 w4 = {w, w, w, w};
        const double* src = sources[k] + x;
        for (int v = 0; v < Vectors; ++v) acc[v] += w4 * load4(src + 4 * v);
    }
    const Double4 total4 = {total, total, total, total};
    for (int v = 0; v < Vectors; ++v)
        store4(out + x + 4 * v, truncateToUint16Range(acc[v] / total4));
}

template <typename Out>
__attribute__((always_inline)) inline void weightedSums(const double* const* sources,
                                                        const double* weights, int taps,
                                                        double total, int width, Out* out) {
    const size_t n = size_t(width);
    size_t x = 0;
    for (; x + 32 <= n; x += 32) weightedBlock<8>(sources, weights, taps, total, x, out);
    for (; x + 8 <= n; x += 8) weightedBlock<2>(sources, weights, taps, total, x, out);
    for (; x + 4 <= n; x += 4) weightedBlock<1>(sources, weights, taps, total, x, out);
    if (x == n) return;
    // The last few outputs: recompute the final four (the sources are not the output).
    if (n >= 4) {
        weightedBlock<1>(sources, weights, taps, total, n - 4, out);
        return;
    }
    for (; x < n; ++x) {
        double acc = 0.0;
        for (int k = 0; k < taps; ++k) acc += weights[k] * sources[k][x];
        out[x] = Out(saturateToUint16(acc / total));
    }
}

#pragma GCC diagnostic pop

}  // namespace

void gaussianSmoothGray16(uint16_t* img, int width, int strideBytes, int height, float sigma) {
    if (img == nullptr || width < 1 || height < 1) return;
    if (strideBytes % 2 != 0 || int64_t(strideBytes) < 2 * int64_t(width)) return;
    if (!(sigma > 0.0f)) return;
    const float s = std::min(sigma, kMaxSigma);
    const int taps = static_cast<int>(std::ceil(3.0f * s) * 2.0f + 1.0f);
    if (taps <= 1 || taps > kMaxTaps) return;
    const int half = taps / 2;

    double weights[kMaxTaps];
    const double twoS2 = 2.0 * double(s * s);
    double sum = 0.0;
    for (int k = 0; k < taps; ++k) {
        const double d = double(k - half);
        weights[k] = std::exp(-(d * d) / twoS2);
        sum += weights[k];
    }
    double total = 0.0;
    for (int k = 0; k < taps; ++k) {
        weights[k] /= sum;
        total += weights[k];
    }
    // A sigma so small that s * s underflows gives 0/0 at the centre tap.
    for (int k = 0; k < taps; ++k)
        if (!std::isfinite(weights[k])) return;
    if (!std::isfinite(total) || !(total > 0.0)) return;

    const size_t rowElements = size_t(strideBytes) / 2;
    const size_t w = size_t(width);
    // The row pass's truncated results, held as doubles so that the column
    // pass reads them without converting; the values are those of a uint16 plane.
    std::unique_ptr<double[]> rowPass(new double[w * size_t(height)]);
    std::unique_ptr<double[]> padded(new double[w + 2 * size_t(half)]);
    const double* sources[kMaxTaps];

    for (int y = 0; y < height; ++y) {
        const uint16_t* row = img + size_t(y) * rowElements;
        for (int j = 0; j < half; ++j) padded[size_t(j)] = row[0];
        for (size_t x = 0; x < w; ++x) padded[size_t(half) + x] = row[x];
        for (int j = 0; j < half; ++j) padded[size_t(half) + w + size_t(j)] = row[w - 1];
        for (int k = 0; k < taps; ++k) sources[k] = padded.get() + k;
        double* out = rowPass.get() + size_t(y) * w;
        runOnBestCpuLevel([&]() TARVIK_ALWAYS_INLINE {
            weightedSums(sources, weights, taps, total, width, out);
        });
    }
    // The column pass runs down strips narrow enough that the rows under the
    // kernel stay in the first-level cache from one output row to the next.
    for (size_t x0 = 0; x0 < w; x0 += kColumnStrip) {
        const int stripWidth = int(std::min(kColumnStrip, w - x0));
        for (int y = 0; y < height; ++y) {
            for (int k = 0; k < taps; ++k) {
                const int64_t source = std::clamp<int64_t>(int64_t(y) + k - half, 0, height - 1);
                sources[k] = rowPass.get() + size_t(source) * w + x0;
            }
            uint16_t* out = img + size_t(y) * rowElements + x0;
            runOnBestCpuLevel([&]() TARVIK_ALWAYS_INLINE {
                weightedSums(sources, weights, taps, total, stripWidth, out);
            });
        }
    }
}

}  // namespace imaging
