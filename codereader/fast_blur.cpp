#include "codereader/fast_blur.h"

#include <algorithm>
#include <memory>
#include <new>

#include "imaging/numeric.h"

namespace wenlo {

namespace {

// The integral sums are whole numbers below 2^53, so every sum and
// difference of them below is exact and the order of the operations does
// not change a result.
void buildIntegral(const uint8_t* image, int width, int stride, int height, double* sums) {
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = image + imaging::pixelOffset(0, y, stride);
        double* out = sums + imaging::pixelOffset(0, y, width);
        double running = 0.0;
        if (y == 0) {
            for (int x = 0; x < width; ++x) {
                running += row[x];
                out[x] = running;
            }
        } else {
            const double* above = out - width;
            for (int x = 0; x < width; ++x) {
                running += row[x];
                out[x] = running + above[x];
            }
        }
    }
}

}  // namespace

void fastBlurGray8(uint8_t* image, int width, int stride, int height, int radius) {
    if (image == nullptr || radius < 1 || width < 1 || height < 1 || stride < width) return;
    // Any larger radius covers the same pixels.
    radius = std::min(radius, std::max(width, height));

    const size_t pixels = imaging::imageBytes(width, height);
    std::unique_ptr<double[]> sums(new (std::nothrow) double[pixels]);
    std::unique_ptr<double[]> band(new (std::nothrow) double[static_cast<size_t>(width)]);
    if (!sums || !band) return;
    buildIntegral(image, width, stride, height, sums.get());

    const int r = radius;
    const int leftEnd = std::min(r + 1, width);        // columns whose window starts at 0
    const int interiorEnd = std::max(r + 1, width - r);  // columns whose window fits inside
    for (int row = 0; row < height; ++row) {
        const int top = row - r;
        const int bottom = std::min(row + r, height - 1);
        const int rows = bottom - std::max(top, 0) + 1;

        // band[x] = sum of columns 0..x over the window's rows.
        const double* below = sums.get() + imaging::pixelOffset(0, bottom, width);
        double* d = band.get();
        if (top >= 1) {
            const double* above = sums.get() + imaging::pixelOffset(0, top - 1, width);
            for (int x = 0; x < width; ++x) d[x] = below[x] - above[x];
        } else {
            std::copy(below, below + width, d);
        }

        uint8_t* out = image + imaging::pixelOffset(0, row, stride);
        for (int c = 0; c < leftEnd; ++c) {
            const int q = std::min(c + r, width - 1);
            out[c] = imaging::saturateToByte(d[q] / (static_cast<double>(rows) * (q + 1)));
        }
        const double fullArea = static_cast<double>(rows) * (2.0 * r + 1.0);
        for (int c = r + 1; c < width - r; ++c)
            out[c] = imaging::saturateToByte((d[c + r] - d[c - r - 1]) / fullArea);
        for (int c = interiorEnd; c < width; ++c) {
            const int l = c - r;
            out[c] = imaging::saturateToByte((d[width - 1] - d[l - 1]) /
                                             (static_cast<double>(rows) * (width - l)));
        }
    }
}

}  // namespace wenlo
