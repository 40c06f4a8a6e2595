#include "resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/cpu_features.h"
#include "base/numeric.h"

namespace imaging {

namespace {

// Truncated position clamped to 0..hi; positions too large for an int count
// as beyond the far edge, NaN as the near one.
int clampedTrunc(float v, int hi) {
    int t;
    if (!truncToInt(v, t)) return v > 0.0f ? hi : 0;
    return std::clamp(t, 0, hi);
}

// saturateToByte for a float: the same comparisons, as the float converts
// to double exactly; written so that a row of them vectorises.
TARVIK_ALWAYS_INLINE inline uint8_t saturateFloatToByte(float v) {
    return v >= 255.0f ? uint8_t(255) : v > 0.0f ? uint8_t(int(v)) : uint8_t(0);
}

}  // namespace

// Two cubic pieces that both reach 0 at distance 1. At 0.5 the weight is 0.5625 and at 1.5 it is
// -0.0625; the negative outer weights are why a bicubic sum can leave 0..255.
float cubicKernel(float t) {
    const float s = std::fabs(t);
    if (s >= 2.0f) return 0.0f;
    const float s2 = s * s;
    const float s3 = s2 * s;
    if (s < 1.0f) return static_cast<float>(1.0 - 2.5 * double(s2) + 1.5 * double(s3));
    const float linear = 2.0f - 4.0f * s;
    return static_cast<float>(double(linear) + 2.5 * double(s2) - 0.5 * double(s3));
}

void sampleBicubicGray8(uint8_t* out, const uint8_t* img, int width, int stride, int height,
                        float x, float y) {
    if (out == nullptr || !isUsableImage(img, width, stride, height)) return;
    int ix, iy;
    const bool representable = truncToInt(x, ix) && truncToInt(y, iy);
    // The representable test comes first because ix or iy may be unset when it fails. The kernel
    // reads columns ix - 1 to ix + 2, which this range keeps inside the image; a side below 5
    // pixels therefore ends in the fallback.
    if (!representable || ix < 2 || ix >= width - 2 || iy < 2 || iy >= height - 2) {
        const int cx = clampedTrunc(x, width - 1), cy = clampedTrunc(y, height - 1);
        *out = img[pixelOffset(cx, cy, stride)];
        return;
    }
    const float fx = x - static_cast<float>(ix);
    const float fy = y - static_cast<float>(iy);
    float wx[4], wy[4];
    for (int k = 0; k < 4; ++k) {
        // Entry k weighs the pixel at index ix - 1 + k. A fraction of 0 gives weights 0, 1, 0, 0,
        // and 0.5 gives -0.0625, 0.5625, 0.5625, -0.0625, which sum to 1.
        wx[k] = cubicKernel(fx - static_cast<float>(k) + 1.0f);
        wy[k] = cubicKernel(fy - static_cast<float>(k) + 1.0f);
    }
    float v = 0.0f;
    for (int j = 0; j < 4; ++j) {
        const uint8_t* p = img + pixelOffset(ix - 1, iy - 1 + j, stride);
        const float r = ((wx[0] * float(p[0]) + wx[1] * float(p[1])) + wx[2] * float(p[2])) +
                        wx[3] * float(p[3]);
        v = v + r * wy[j];
    }
    *out = saturateToByte(v);
}

namespace {

// Offsets and sizes up to this keep every position x - dx exact in float.
constexpr float kExactWhole = 4194304.0f;  // 2^22

bool isWholeShift(float d, int side) {
    return std::fabs(d) <= kExactWhole && float(side) <= kExactWhole && d == std::trunc(d);
}

// shiftGray by whole pixels: the sample at a whole position weighs the source
// pixel by 1 and its neighbours by 0, so each row is the source row moved.
// Rows are written in the order that reads every source row before it is
// overwritten.
void shiftGrayWhole(uint8_t* img, int width, int stride, int height, int dx, int dy, uint8_t fill) {
    const int from = std::max(dx, 0), to = std::min(width, width + dx);  // columns that take a pixel
    for (int k = 0; k < height; ++k) {
        const int y = dy > 0 ? height - 1 - k : k;
        uint8_t* out = img + pixelOffset(0, y, stride);
        const int sy = y - dy;
        if (sy < 0 || sy >= height || from >= to) {
            std::memset(out, fill, size_t(stride));
            continue;
        }
        std::memmove(out + from, img + pixelOffset(from - dx, sy, stride), size_t(to - from));
        std::memset(out, fill, size_t(from));
        std::memset(out + to, fill, size_t(stride - to));
    }
}

}  // namespace

void shiftGray(uint8_t* img, int width, int stride, int height, float dx, float dy, uint8_t fill) {
    if (!isUsableImage(img, width, stride, height)) return;
    if (isWholeShift(dx, width) && isWholeShift(dy, height)) {
        shiftGrayWhole(img, width, stride, height, int(dx), int(dy), fill);
        return;
    }
    std::vector<uint8_t> work(imageBytes(stride, height), fill);
    for (int y = 0; y < height; ++y) {
        const float sy = static_cast<float>(y) - dy;
        int iy;
        // Rows from -1 (inclusive) upwards, below the image or unrepresentable stay fill.
        if (!truncToInt(sy, iy) || iy < 0 || iy >= height) continue;
        const float fy = sy - static_cast<float>(iy);
        const float gy = 1.0f - fy;
        const uint8_t* row0 = img + pixelOffset(0, iy, stride);
        const uint8_t* row1 = img + pixelOffset(0, std::min(iy + 1, height - 1), stride);
        uint8_t* out = work.data() + pixelOffset(0, y, stride);
        for (int x = 0; x < width; ++x) {
            const float sx = static_cast<float>(x) - dx;
            int ix;
            if (!truncToInt(sx, ix)) {
                if (sx > 0.0f) break;
                continue;
            }
            if (ix >= width) break;
            if (ix < 0) continue;
            const float fx = sx - static_cast<float>(ix);
            const float gx = 1.0f - fx;
            const int x1 = std::min(ix + 1, width - 1);
            const float v = ((float(row0[ix]) * (gx * gy) + float(row1[ix]) * (gx * fy)) +
                             float(row0[x1]) * (gy * fx)) +
                            float(row1[x1]) * (fy * fx);
            out[x] = saturateToByte(v);
        }
    }
    std::memcpy(img, work.data(), work.size());
}

namespace {

// One output row of the bilinear resize from the four gathered source rows.
// The pointers come by value (not as captured references, which a byte
// store could change), so the loop vectorises.
TARVIK_ALWAYS_INLINE inline void blendRow(uint8_t* out, const float* p00, const float* p01,
                                          const float* p10, const float* p11, const float* fx,
                                          const float* gx, float fy, float gy, size_t n) {
    for (size_t x = 0; x < n; ++x) {
        const float v = ((p10[x] * (gx[x] * fy) + p00[x] * (gx[x] * gy)) + p01[x] * (gy * fx[x])) +
                        p11[x] * (fy * fx[x]);
        out[x] = saturateFloatToByte(v);
    }
}

}  // namespace

void resizeGrayBilinear(uint8_t* dst, int dstWidth, int dstStride, int dstHeight,
                        const uint8_t* src, int srcWidth, int srcStride, int srcHeight) {
    if (!isUsableImage(dst, dstWidth, dstStride, dstHeight) ||
        !isUsableImage(src, srcWidth, srcStride, srcHeight))
        return;
    if (dstWidth < 2 || dstHeight < 2 || srcWidth < 2 || srcHeight < 2) return;
    const float xScaleDen = static_cast<float>(dstWidth - 1), xScaleNum = float(srcWidth - 1);
    const float yScaleDen = static_cast<float>(dstHeight - 1), yScaleNum = float(srcHeight - 1);
    // What depends on the column alone, worked out once for every row; per
    // row, the four source pixels of each column, then the sums over them.
    const size_t n = static_cast<size_t>(dstWidth);
    std::vector<int> columns(2 * n);
    std::vector<float> terms(6 * n);
    int* const ix = columns.data();
    int* const x1 = ix + n;
    float* const fx = terms.data();
    float* const gx = fx + n;
    float* p00 = gx + n;
    float* p01 = p00 + n;
    float* p10 = p01 + n;
    float* p11 = p10 + n;
    for (int x = 0; x < dstWidth; ++x) {
        const float sx = static_cast<float>(x) / xScaleDen * xScaleNum;
        ix[size_t(x)] = clampedTrunc(sx, srcWidth - 1);
        fx[size_t(x)] = sx - static_cast<float>(ix[size_t(x)]);
        gx[size_t(x)] = 1.0f - fx[size_t(x)];
        x1[size_t(x)] = std::min(ix[size_t(x)] + 1, srcWidth - 1);
    }
    // The pixels of source row `row` at each column's left and right position.
    auto gather = [&](float* left, float* right, int row) TARVIK_ALWAYS_INLINE {
        const uint8_t* p = src + pixelOffset(0, row, srcStride);
        for (size_t x = 0; x < n; ++x) {
            left[x] = float(p[ix[x]]);
            right[x] = float(p[x1[x]]);
        }
    };
    // The rows run as built for the best vector level: each lane does the
    // same float operations in the same order either way.
    runOnBestCpuLevel([&]() TARVIK_ALWAYS_INLINE {
        int gathered0 = -1, gathered1 = -1;  // source rows now in p00/p01 and p10/p11
        for (int y = 0; y < dstHeight; ++y) {
            const float sy = static_cast<float>(y) / yScaleDen * yScaleNum;
            const int iy = clampedTrunc(sy, srcHeight - 1);
            const float fy = sy - static_cast<float>(iy);
            const float gy = 1.0f - fy;
            const int iy1 = std::min(iy + 1, srcHeight - 1);
            if (iy != gathered0 || iy1 != gathered1) {
                if (iy == gathered1) {
                    // The next source row down: the old lower row is the new upper one.
                    std::swap(p00, p10);
                    std::swap(p01, p11);
                    gather(p10, p11, iy1);
                } else {
                    gather(p00, p01, iy);
                    gather(p10, p11, iy1);
                }
                gathered0 = iy;
                gathered1 = iy1;
            }
            blendRow(dst + pixelOffset(0, y, dstStride), p00, p01, p10, p11, fx, gx, fy, gy, n);
        }
    });
}

}  // namespace imaging
