#include "inspection/cad_correction/sparse_pruning.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/numeric.h"

namespace tarvik {

namespace {

constexpr uint8_t kPruneMark = 128;
constexpr int kWindowReach = 20;
constexpr int kWindowSize = 40;
constexpr int kFewNeighbours = 4;
// Pixels inside a window's own border, at most.
constexpr int kWindowInterior = (kWindowSize - 2) * (kWindowSize - 2);

// Set pixels among the eight neighbours of an interior pixel.
inline int setNeighbours(const uint8_t* p, ptrdiff_t s) {
    return int(p[-s - 1] != 0) + int(p[-s] != 0) + int(p[-s + 1] != 0) + int(p[-1] != 0) +
           int(p[1] != 0) + int(p[s - 1] != 0) + int(p[s] != 0) + int(p[s + 1] != 0);
}

inline bool isSparse(const uint8_t* p, ptrdiff_t s) {
    return *p != 0 && setNeighbours(p, s) < kFewNeighbours;
}

void clearMarks(uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] == kPruneMark) bytes[i] = 0;
    }
}

// Prunes the window until no pixel inside its border is sparse. Removing a
// pixel only takes neighbours away from others, so a sparse pixel stays
// sparse until it is removed, and any order of removals ends in the one
// largest set in which no pixel inside the window's border is sparse: the
// set that repeated whole passes end in too. The window's sparse pixels are
// removed first, then every neighbour that became sparse, one by one from a
// work list. Needs an image without 128s, which the passes would clear.
void pruneWindow(uint8_t* win, int width, int stride, int height) {
    const ptrdiff_t s = stride;
    ptrdiff_t pending[kWindowInterior];
    int top = 0;
    for (int y = 1; y < height - 1; ++y) {
        for (int x = 1; x < width - 1; ++x) {
            const ptrdiff_t at = imaging::pixelOffset(x, y, stride);
            if (!isSparse(win + at, s)) continue;
            win[at] = 0;
            pending[top++] = at;
        }
    }
    const ptrdiff_t around[8] = {-s - 1, -s, -s + 1, -1, 1, s - 1, s, s + 1};
    auto inside = [&](ptrdiff_t at) {
        const ptrdiff_t y = at / s, x = at - y * s;
        return x >= 1 && x < width - 1 && y >= 1 && y < height - 1;
    };
    while (top > 0) {
        const ptrdiff_t at = pending[--top];
        for (const ptrdiff_t step : around) {
            const ptrdiff_t next = at + step;
            if (!inside(next) || !isSparse(win + next, s)) continue;
            win[next] = 0;
            pending[top++] = next;
        }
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
            if (isSparse(p, stride)) {
                *p = kPruneMark;
                ++removed;
            }
        }
    }
    clearMarks(win, imaging::imageBytes(stride, height));
    return removed;
}

void pruneSparseRegions(uint8_t* img, int width, int stride, int height) {
    // A 128 of the image's own would be cleared by the first pass whose byte
    // range holds it; only whole passes repeat that exactly.
    const size_t bytes = imaging::imageBytes(stride, height);
    const bool wholePasses = height > 0 && std::memchr(img, kPruneMark, bytes) != nullptr;
    for (int y = 1; y < height - 1; ++y) {
        for (int x = 1; x < width - 1; ++x) {
            if (!isSparse(img + imaging::pixelOffset(x, y, stride), stride)) continue;
            // The window never reaches the image's last column or row.
            const int x0 = std::max(x - kWindowReach, 0);
            const int y0 = std::max(y - kWindowReach, 0);
            const int windowWidth = x0 + kWindowSize < width ? kWindowSize : width - x0 - 1;
            const int windowHeight = y0 + kWindowSize < height ? kWindowSize : height - y0 - 1;
            uint8_t* window = img + imaging::pixelOffset(x0, y0, stride);
            if (!wholePasses) {
                pruneWindow(window, windowWidth, stride, windowHeight);
                continue;
            }
            while (pruneSparsePixels(window, windowWidth, stride, windowHeight) > 0) {
            }
        }
    }
    clearMarks(img, bytes);
}

}  // namespace tarvik
