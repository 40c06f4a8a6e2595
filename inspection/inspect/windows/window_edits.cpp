#include "inspection/inspect/windows/window_edits.h"

#include <cstddef>
#include <cstring>

#include "base/numeric.h"

namespace tarvik {

void clearWindowBorder(uint8_t* window, int n, int bandX, int bandY) {
    if (window == nullptr || n < 1) return;
    const int by = bandY < n ? bandY : n;
    const int bx = bandX < n ? bandX : n;
    if (by > 0) {
        std::memset(window, 0, imaging::imageBytes(n, by));
        std::memset(window + imaging::pixelOffset(0, n - by, n), 0, imaging::imageBytes(n, by));
    }
    if (bx > 0) {
        for (int y = 0; y < n; ++y) {
            uint8_t* row = window + imaging::pixelOffset(0, y, n);
            std::memset(row, 0, size_t(bx));
            std::memset(row + (n - bx), 0, size_t(bx));
        }
    }
}

void erodeOnePixel(uint8_t* image, int width, int stride, int height) {
    if (image == nullptr || width < 1 || height < 1 || stride < width) return;
    constexpr uint8_t kMark = 1;
    for (int y = 1; y < height - 1; ++y) {
        uint8_t* row = image + imaging::pixelOffset(0, y, stride);
        const uint8_t* above = row - stride;
        const uint8_t* below = row + stride;
        for (int x = 1; x < width - 1; ++x) {
            if (row[x] == 0) continue;
            if (below[x] == 0 || row[x - 1] == 0 || row[x + 1] == 0 || above[x] == 0)
                row[x] = kMark;
        }
    }
    const size_t bytes = imaging::imageBytes(stride, height);
    for (size_t i = 0; i < bytes; ++i)
        if (image[i] == kMark) image[i] = 0;
}

}  // namespace tarvik
