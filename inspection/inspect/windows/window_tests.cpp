/*
 * Answers yes/no and nearest-value questions about 120x120 windows by plain scans, and isolates
 * the region at the centre. Only keepCentreRegion writes to the window; it needs a fill stack from
 * the caller. The position that nearestSetPixelValue writes may be off every set pixel when the
 * window is empty.
 */
#include "inspection/inspect/windows/window_tests.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "imaging/seed_fill.h"
#include "inspection/inspect/windows/geometry.h"

namespace tarvik {

namespace {

constexpr int kLast = kWindowSide - 1;

inline uint8_t at(const uint8_t* window, int x, int y) {
    return window[static_cast<ptrdiff_t>(y) * kWindowSide + x];
}

bool rowHasSetPixel(const uint8_t* window, int y, int x0, int x1) {
    for (int x = x0; x <= x1; ++x)
        if (at(window, x, y) != 0) return true;
    return false;
}

bool columnHasSetPixel(const uint8_t* window, int x, int y0, int y1) {
    for (int y = y0; y <= y1; ++y)
        if (at(window, x, y) != 0) return true;
    return false;
}

// Leaves a full 3x3 block inside the window around the result; the -1 of an empty search becomes
// 1.
int clampToInterior(int v) {
    if (v <= 0) return 1;
    if (v >= kLast) return kLast - 1;
    return v;
}

}  // namespace

// Accepts centres from 10 to 109 on each axis. A stroke passing straight through crosses two sides
// and gives false; one that stops inside crosses one. A blob wholly inside the square crosses none
// and also counts as an end.
bool isLineEndAt(const uint8_t* window, int x, int y) {
    if (x - 10 < 0 || y - 10 < 0 || x + 10 >= kWindowSide || y + 10 >= kWindowSide) return false;
    int sides = 0;
    sides += rowHasSetPixel(window, y + 10, x - 9, x + 10);     // bottom
    sides += rowHasSetPixel(window, y - 10, x - 10, x + 9);     // top
    sides += columnHasSetPixel(window, x - 10, y - 9, y + 10);  // left
    sides += columnHasSetPixel(window, x + 10, y - 10, y + 9);  // right
    return sides <= 1;
}

int nearestSetPixelValue(const uint8_t* window, int cx, int cy, int* outX, int* outY,
                         float* outDistance, bool climb) {
    int x = -1, y = -1, value = 0;
    // Distances are formed in integers (64 bits: cx and cy may lie anywhere)
    // and compared as float, as the classifiers expect.
    float best = 2147483648.0f;
    for (int row = 0; row < kWindowSide; ++row) {
        const int64_t dy = int64_t(row) - cy;
        for (int col = 0; col < kWindowSide; ++col) {
            const uint8_t v = at(window, col, row);
            if (v == 0) continue;
            const int64_t dx = int64_t(col) - cx;
            const float d = static_cast<float>(dx * dx + dy * dy);
            // The strict comparison keeps the first of equally near pixels, so scanning by rows is
            // part of the result.
            if (d < best) {
                best = d;
                x = col;
                y = row;
                value = v;
            }
        }
    }

    // Each round must raise the value, which a byte limits to 255, so the climb ends. In an empty
    // window it starts at (-1, -1) with value 0, finds only zeros in the clipped block and stops
    // at once.
    while (climb) {
        int bestValue = -1, bestX = x, bestY = y;
        for (int col = x - 5; col <= x + 5 && col < kWindowSide; ++col) {
            if (col < 0) continue;
            for (int row = y - 5; row <= y + 5 && row < kWindowSide; ++row) {
                if (row < 0) continue;
                const int v = at(window, col, row);
                if (v > bestValue) {
                    bestValue = v;
                    bestX = col;
                    bestY = row;
                }
            }
        }
        if (bestValue <= value) break;
        x = bestX;
        y = bestY;
        value = bestValue;
    }

    // Clamping comes first because the neighbour scan below reads one pixel to each side without a
    // bounds check. The value is not read again here.
    x = clampToInterior(x);
    y = clampToInterior(y);

    int neighbours = 0, firstX = 0, firstY = 0;
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if ((dx == 0 && dy == 0) || at(window, x + dx, y + dy) == 0) continue;
            if (neighbours++ == 0) {
                firstX = x + dx;
                firstY = y + dy;
            }
        }
    }
    // This step can undo the clamp: a lone pixel at (0, 50) is clamped to (1, 50), has itself as
    // the only set neighbour there, and is returned at (0, 50) again.
    if (neighbours == 1) {
        x = firstX;
        y = firstY;
        value = at(window, x, y);
    }

    const int64_t ex = int64_t(x) - cx, ey = int64_t(y) - cy;
    *outX = x;
    *outY = y;
    *outDistance = std::sqrt(static_cast<float>(ex * ex + ey * ey));
    return value;
}

int maxValueNear(const uint8_t* window, int x, int y) {
    // Widening before the subtraction keeps extreme positions from overflowing. At x = 10 the
    // columns are 0 to 37; at x = 200 they would run from 173 to 119, so the loop is empty and the
    // result 0.
    const int64_t x0 = int64_t(x) - 27 < 0 ? 0 : int64_t(x) - 27;
    const int64_t x1 = int64_t(x) + 27 > kLast ? kLast : int64_t(x) + 27;
    const int64_t y0 = int64_t(y) - 27 < 0 ? 0 : int64_t(y) - 27;
    const int64_t y1 = int64_t(y) + 27 > kLast ? kLast : int64_t(y) + 27;
    uint8_t best = 0;
    for (int64_t row = y0; row <= y1; ++row) {
        const uint8_t* line = window + row * kWindowSide;
        for (int64_t col = x0; col <= x1; ++col) best = line[col] > best ? line[col] : best;
    }
    return best;
}

bool isWindowEmpty(const uint8_t* window) {
    uint8_t any = 0;
    for (int i = 0; i < kWindowBytes; ++i) any |= window[i];
    return any == 0;
}

void keepCentreRegion(int16_t* fillStack, uint8_t* window) {
    constexpr uint8_t kFilled = 200;
    bool found = false;
    uint8_t v = 0;
    for (int dx = -1; dx <= 1 && !found; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            const int x = kWindowCentre + dx, y = kWindowCentre + dy;
            // v is read before the fill overwrites it, since the last loop needs it to restore the
            // region: a region of 90 becomes 200, then 90 again.
            v = at(window, x, y);
            if (v == 0) continue;
            imaging::seedFillGray8(fillStack, window, kWindowSide, kWindowSide, kWindowSide, x, y,
                                   kFilled, nullptr);
            found = true;
            // This leaves only the inner loop; found stops the outer one, so v still belongs to
            // the seed.
            break;
        }
    }
    const uint8_t keep = found ? v : 255;
    for (int i = 0; i < kWindowBytes; ++i) window[i] = window[i] == kFilled ? keep : 0;
}

}  // namespace tarvik
