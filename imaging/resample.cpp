#include "resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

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

}  // namespace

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
    if (!representable || ix < 2 || ix >= width - 2 || iy < 2 || iy >= height - 2) {
        const int cx = clampedTrunc(x, width - 1), cy = clampedTrunc(y, height - 1);
        *out = img[pixelOffset(cx, cy, stride)];
        return;
    }
    const float fx = x - static_cast<float>(ix);
    const float fy = y - static_cast<float>(iy);
    float wx[4], wy[4];
    for (int k = 0; k < 4; ++k) {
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

void shiftGray(uint8_t* img, int width, int stride, int height, float dx, float dy, uint8_t fill) {
    if (!isUsableImage(img, width, stride, height)) return;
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

void resizeGrayBilinear(uint8_t* dst, int dstWidth, int dstStride, int dstHeight,
                        const uint8_t* src, int srcWidth, int srcStride, int srcHeight) {
    if (!isUsableImage(dst, dstWidth, dstStride, dstHeight) ||
        !isUsableImage(src, srcWidth, srcStride, srcHeight))
        return;
    if (dstWidth < 2 || dstHeight < 2 || srcWidth < 2 || srcHeight < 2) return;
    const float xScaleDen = static_cast<float>(dstWidth - 1), xScaleNum = float(srcWidth - 1);
    const float yScaleDen = static_cast<float>(dstHeight - 1), yScaleNum = float(srcHeight - 1);
    for (int y = 0; y < dstHeight; ++y) {
        const float sy = static_cast<float>(y) / yScaleDen * yScaleNum;
        const int iy = clampedTrunc(sy, srcHeight - 1);
        const float fy = sy - static_cast<float>(iy);
        const float gy = 1.0f - fy;
        const uint8_t* row0 = src + pixelOffset(0, iy, srcStride);
        const uint8_t* row1 = src + pixelOffset(0, std::min(iy + 1, srcHeight - 1), srcStride);
        uint8_t* out = dst + pixelOffset(0, y, dstStride);
        for (int x = 0; x < dstWidth; ++x) {
            const float sx = static_cast<float>(x) / xScaleDen * xScaleNum;
            const int ix = clampedTrunc(sx, srcWidth - 1);
            const float fx = sx - static_cast<float>(ix);
            const float gx = 1.0f - fx;
            const int x1 = std::min(ix + 1, srcWidth - 1);
            const float v = ((float(row1[ix]) * (gx * fy) + float(row0[ix]) * (gx * gy)) +
                             float(row0[x1]) * (gy * fx)) +
                            float(row1[x1]) * (fy * fx);
            out[x] = saturateToByte(v);
        }
    }
}

}  // namespace imaging
