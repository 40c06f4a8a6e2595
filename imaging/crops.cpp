#include "crops.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "base/numeric.h"

namespace imaging {

namespace {

constexpr int kDibBytesPerPixel = 3;
constexpr int kMaxZoomShift = 30;  // 2^n must stay an int

// The part of a window that lies inside an image, along one axis: `count`
// cells starting at `imageStart` in the image and at `windowStart` in the
// window. Computed in 64 bits, so corners near the int limits cannot
// overflow.
struct Span {
    int64_t imageStart = 0;
    int64_t windowStart = 0;
    int64_t count = 0;
};

// Columns: a window `windowSize` wide placed at `at` in an image `imageSize`
// wide. Rows use the same rule.
Span clipSpan(int64_t at, int64_t windowSize, int64_t imageSize) {
    Span s;
    s.imageStart = std::max<int64_t>(at, 0);
    s.windowStart = std::max<int64_t>(-at, 0);
    s.count = std::min(at + windowSize, imageSize) - s.imageStart;
    if (s.count + s.windowStart > windowSize) s.count = windowSize - s.windowStart;
    return s;
}

// Copies a window `bytesPerPixel`-byte pixels at a time; `x`, `y` are the
// window's corner in the outer image. With `windowIsDst` the window is the
// destination (a crop), otherwise the source (a paste).
void copyWindow(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int outerWidth,
                int outerHeight, int windowWidth, int windowHeight, int x, int y,
                int bytesPerPixel, bool windowIsDst) {
    const Span cols = clipSpan(x, windowWidth, outerWidth);
    if (cols.count < 1) return;
    const Span rows = clipSpan(y, windowHeight, outerHeight);
    if (rows.count < 1) return;
    const size_t rowBytes = static_cast<size_t>(cols.count) * bytesPerPixel;
    const int64_t outerColumnByte = cols.imageStart * bytesPerPixel;
    const int64_t windowColumnByte = cols.windowStart * bytesPerPixel;
    for (int64_t r = 0; r < rows.count; ++r) {
        const int64_t outerRow = rows.imageStart + r;
        const int64_t windowRow = rows.windowStart + r;
        if (windowIsDst) {
            std::memcpy(dst + windowRow * dstStride + windowColumnByte,
                        src + outerRow * srcStride + outerColumnByte, rowBytes);
        } else {
            std::memcpy(dst + outerRow * dstStride + outerColumnByte,
                        src + windowRow * srcStride + windowColumnByte, rowBytes);
        }
    }
}

}  // namespace

void cropGray(const uint8_t* src, int srcWidth, int srcStride, int srcHeight, uint8_t* dst,
              int dstWidth, int dstStride, int dstHeight, int x, int y) {
    if (!isUsableImage(src, srcWidth, srcStride, srcHeight, 1) ||
        !isUsableImage(dst, dstWidth, dstStride, dstHeight, 1))
        return;
    copyWindow(src, srcStride, dst, dstStride, srcWidth, srcHeight, dstWidth, dstHeight, x, y, 1,
               true);
}

void pasteGray(uint8_t* dst, int dstWidth, int dstStride, int dstHeight, const uint8_t* src,
               int srcWidth, int srcStride, int srcHeight, int x, int y) {
    if (!isUsableImage(src, srcWidth, srcStride, srcHeight, 1) ||
        !isUsableImage(dst, dstWidth, dstStride, dstHeight, 1))
        return;
    copyWindow(src, srcStride, dst, dstStride, dstWidth, dstHeight, srcWidth, srcHeight, x, y, 1,
               false);
}

void cropDIB(const uint8_t* src, int srcWidth, int srcStride, int srcHeight, uint8_t* dst,
             int dstWidth, int dstStride, int dstHeight, int x, int y) {
    if (!isUsableImage(src, srcWidth, srcStride, srcHeight, kDibBytesPerPixel) ||
        !isUsableImage(dst, dstWidth, dstStride, dstHeight, kDibBytesPerPixel))
        return;
    std::memset(dst, 0, imageBytes(dstStride, dstHeight));
    copyWindow(src, srcStride, dst, dstStride, srcWidth, srcHeight, dstWidth, dstHeight, x, y,
               kDibBytesPerPixel, true);
}

void unpadRowsGray(const uint8_t* src, uint8_t* dst, int width, int height, int srcStride) {
    if (!isUsableImage(src, width, srcStride, height, 1) || dst == nullptr) return;
    if (srcStride == width) {
        std::memcpy(dst, src, imageBytes(width, height));
        return;
    }
    for (int r = 0; r < height; ++r)
        std::memcpy(dst + pixelOffset(0, r, width), src + pixelOffset(0, r, srcStride),
                    static_cast<size_t>(width));
}

void zoomGrayPow2(uint8_t* dst, int dstWidth, int dstStride, int dstHeight, const uint8_t* src,
                  int srcWidth, int srcStride, int srcHeight, int n) {
    if (n < 1 || n > kMaxZoomShift) return;
    if (!isUsableImage(src, srcWidth, srcStride, srcHeight, 1) ||
        !isUsableImage(dst, dstWidth, dstStride, dstHeight, 1))
        return;
    std::memset(dst, 0, imageBytes(dstStride, dstHeight));
    const int width = static_cast<int>(std::min<int64_t>(dstWidth, int64_t{srcWidth} << n));
    const int height = static_cast<int>(std::min<int64_t>(dstHeight, int64_t{srcHeight} << n));
    for (int y = 0; y < height; ++y) {
        uint8_t* dstRow = dst + pixelOffset(0, y, dstStride);
        // Every row of a group of 2^n is the same: the first is made, the rest copied.
        if ((y & ((1 << n) - 1)) != 0) {
            std::memcpy(dstRow, dstRow - dstStride, static_cast<size_t>(width));
            continue;
        }
        const uint8_t* srcRow = src + pixelOffset(0, y >> n, srcStride);
        int x = 0;
        if (n == 1) {
            // Each source byte twice: 16 source bytes make 32.
            for (; x + 32 <= width; x += 32) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(srcRow + x / 2));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dstRow + x), _mm_unpacklo_epi8(v, v));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dstRow + x + 16),
                                 _mm_unpackhi_epi8(v, v));
            }
        }
        for (; x < width; ++x) dstRow[x] = srcRow[x >> n];
    }
}

}  // namespace imaging
