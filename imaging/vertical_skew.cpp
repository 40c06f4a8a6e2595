/*
 * Shears or copies a band of rows between two images in two stages. A planning step checks both
 * images, folds a negative destination row into the source row and clips the band to the
 * destination. The drawing step then either interpolates each pixel from two source rows or hands
 * the band to a plain crop. The pixel loop makes no destination row check of its own, so it must
 * only get a planned band.
 */
#include "vertical_skew.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "crops.h"

namespace imaging {

namespace {

constexpr int kBytesPerPixel = 3;
// Below this many rows (single-precision magnitude against the double) a
// shear is none.
constexpr double kLeastShift = 0.1;

void shearOnCpu(const uint8_t* src, int width, int srcStride, int srcHeight, int srcY,
                int outRows, float shift, uint8_t* dst, int dstWidth, int dstStride, int dstY) {
    // With shift 4 and width 100, slope is -0.04, so column 50 samples two rows above its base
    // row.
    const float slope = -(shift / static_cast<float>(width));
    const int columns = std::min(dstWidth, width);  // columns beyond the source are not written
    for (int r = 0; r < outRows; ++r) {
        const float base = static_cast<float>(int64_t{srcY} + r);
        uint8_t* out = dst + pixelOffset(0, dstY + r, dstStride);
        for (int x = 0; x < columns; ++x, out += kBytesPerPixel) {
            const float sy = static_cast<float>(x) * slope + base;
            int iy;
            // Row iy + 1 is read as well, so iy may be at most srcHeight - 2. A skipped pixel
            // still advances out in the loop header.
            if (!truncToInt(sy, iy) || iy < 0 || iy >= srcHeight - 1) continue;
            const float f = sy - static_cast<float>(iy);
            const double w0 = 1.0 - static_cast<double>(f);
            const uint8_t* upper = src + pixelOffset(kBytesPerPixel * x, iy, srcStride);
            const uint8_t* lower = upper + srcStride;
            for (int c = 0; c < kBytesPerPixel; ++c) {
                // With upper 100, lower 200 and f 0.25 this gives 50 + 75 = 125.
                const double value = static_cast<double>(static_cast<float>(lower[c]) * f) +
                                     static_cast<double>(upper[c]) * w0;
                out[c] = saturateToByte(value);
            }
        }
    }
}

}  // namespace

std::optional<VerticalSkewBand> verticalSkewBand(const uint8_t* src, int width, int srcStride,
                                                 int srcHeight, int srcY, int rows, float shift,
                                                 const uint8_t* dst, int dstWidth, int dstStride,
                                                 int dstHeight, int dstY) {
    if (!isUsableImage(src, width, srcStride, srcHeight, kBytesPerPixel) ||
        !isUsableImage(dst, dstWidth, dstStride, dstHeight, kBytesPerPixel) || rows < 1)
        return std::nullopt;
    // 64 bits, because taking away a negative dstY can exceed int; the test against srcHeight
    // below makes the later cast fit. srcY 5 with dstY -3 gives source row 8, destination row 0.
    int64_t firstRow = srcY;
    if (dstY < 0) {
        firstRow -= dstY;
        dstY = 0;
    }
    if (firstRow >= srcHeight || dstY >= dstHeight) return std::nullopt;
    // A NaN shift is below nothing, so it shears.
    const bool shears = !(static_cast<double>(std::fabs(shift)) < kLeastShift);
    return VerticalSkewBand{static_cast<int>(firstRow), dstY, std::min(rows, dstHeight - dstY),
                            shears};
}

void skewVerticalDIB(const uint8_t* src, int width, int srcStride, int srcHeight, int srcY,
                     int rows, float shift, uint8_t* dst, int dstWidth, int dstStride,
                     int dstHeight, int dstY) {
    const std::optional<VerticalSkewBand> band =
        verticalSkewBand(src, width, srcStride, srcHeight, srcY, rows, shift, dst, dstWidth,
                         dstStride, dstHeight, dstY);
    if (!band) return;
    if (!band->shears) {
        // Passing the band's first row and row count as the destination image keeps the crop off
        // rows outside the band.
        cropDIB(src, width, srcStride, srcHeight, dst + pixelOffset(0, band->dstY, dstStride),
                dstWidth, dstStride, band->rows, 0, band->srcY);
        return;
    }
    shearOnCpu(src, width, srcStride, srcHeight, band->srcY, band->rows, shift, dst, dstWidth,
               dstStride, band->dstY);
}

}  // namespace imaging
