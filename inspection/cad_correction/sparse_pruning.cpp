#include "inspection/cad_correction/sparse_pruning.h"

#include <algorithm>
#include <cstddef>

#include "base/numeric.h"

namespace tarvik {

namespace {

constexpr uint8_t kPruneMark = 128;
constexpr int kWindowReach = 20;
constexpr int kWindowSize = 40;
constexpr int kFewNeighbours = 4;

// Set pixels among the eight neighbours of an interior pixel.
inline int setNeighbours(const uint8_t* p, ptrdiff_t s) {
    return int(p[-s - 1] != 0) + int(p[-s] != 0) + int(p[-s + 1] != 0) + int(p[-1] != 0) +
           int(p[1] != 0) + int(p[s - 1] != 0) + int(p[s] != 0) + int(p[s + 1] != 0);
}

void clearMarks(uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] == kPruneMark) bytes[i] = 0;
    }
}

}  // namespace

int pruneSparsePixels(uint8_t* win, int width, int stride, int height) {
    int removed = 0;
    // Marked pixels stay non-zero until the pass ends, so every test sees the
    // window as it was when the pass began.
    for (int y = 1; y < height - 1; ++y) {
        uint8_t* row = win + imaging::pixelOffset(0, y, stride);
        for (int x = 1; x < width - 1; ++x) {
            uint8_t* p = row + x;
            if (*p != 0 && setNeighbours(p, stride) < kFewNeighbours) {
                *p = kPruneMark;
                ++removed;
            }
        }
    }
    clearMarks(win, imaging::imageBytes(stride, height));
    return removed;
}

void pruneSparseRegions(uint8_t* img, int width, int stride, int height) {
    for (int y = 1; y < height - 1; ++y) {
        for (int x = 1; x < width - 1; ++x) {
            const uint8_t* p = img + imaging::pixelOffset(x, y, stride);
            if (*p == 0 || setNeighbours(p, stride) >= kFewNeighbours) continue;
            // The window never reaches the image's last column or row.
            const int x0 = std::max(x - kWindowReach, 0);
            const int y0 = std::max(y - kWindowReach, 0);
            const int windowWidth = x0 + kWindowSize < width ? kWindowSize : width - x0 - 1;
            const int windowHeight = y0 + kWindowSize < height ? kWindowSize : height - y0 - 1;
            uint8_t* window = img + imaging::pixelOffset(x0, y0, stride);
            while (pruneSparsePixels(window, windowWidth, stride, windowHeight) > 0) {
            }
        }
    }
    clearMarks(img, imaging::imageBytes(stride, height));
}

}  // namespace tarvik
