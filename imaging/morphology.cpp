#include "imaging/morphology.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/numeric.h"
#include "imaging/seed_fill.h"

namespace imaging {

namespace {

constexpr int kT = kTileSide;

bool usableInt16Image(int width, int height) {
    return width >= 1 && height >= 1 && width <= kMaxInt16Coordinate &&
           height <= kMaxInt16Coordinate;
}

bool inside(int x, int y, int width, int height) {
    return x >= 0 && x < width && y >= 0 && y < height;
}

}  // namespace

int countTileBorder(const uint8_t* tile) {
    int count = 0;
    for (int y = 0; y < kT; ++y) {
        const uint8_t* row = tile + y * kT;
        const bool edgeRow = y == 0 || y == kT - 1;
        for (int x = 0; x < kT; ++x) {
            if (row[x] != 255) continue;
            if (edgeRow || x == 0 || x == kT - 1 || row[x - kT] != 255 || row[x + kT] != 255 ||
                row[x - 1] != 255 || row[x + 1] != 255)
                ++count;
        }
    }
    return count;
}

void erodeTile2x2(uint8_t* tile) {
    // Column pass, bottom row first, so every test reads the upper neighbour
    // before it changes.
    for (int y = kT - 1; y >= 1; --y) {
        uint8_t* row = tile + y * kT;
        const uint8_t* above = row - kT;
        for (int x = 0; x < kT; ++x)
            if (above[x] == 0) row[x] = 0;
    }
    for (int x = 0; x < kT; ++x) tile[x] = 0;
    // Row pass, rightmost column first, reading the left neighbour as the
    // column pass left it.
    for (int y = 0; y < kT; ++y) {
        uint8_t* row = tile + y * kT;
        for (int x = kT - 1; x >= 1; --x)
            if (row[x - 1] == 0) row[x] = 0;
        row[0] = 0;
    }
}

void dilateTile2x2(uint8_t* tile) {
    // Column pass, top row first, reading the lower neighbour before it changes.
    for (int y = 0; y < kT - 1; ++y) {
        uint8_t* row = tile + y * kT;
        const uint8_t* below = row + kT;
        for (int x = 0; x < kT; ++x)
            if (row[x] == 0) row[x] = below[x];
    }
    // Row pass, leftmost column first, reading the right neighbour as the
    // column pass left it.
    for (int y = 0; y < kT; ++y) {
        uint8_t* row = tile + y * kT;
        for (int x = 0; x < kT - 1; ++x)
            if (row[x] == 0) row[x] = row[x + 1];
    }
}

// Every layer's list is appended behind the one before it instead of sharing
// halves of the scratch: a pixel enters a list once, when it is cleared, so
// all lists together hold at most width x height pairs and none can overrun
// another or run out of room.
int peelRegionGray8(int16_t* scratch, uint8_t* img, int width, int stride, int height,
                    int layers) {
    if (!usableInt16Image(width, height)) return 0;
    const FourNeighbourSteps n(stride);
    size_t end = 0;  // pairs listed so far

    // First layer, judged on the image as it was on entry.
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = img + pixelOffset(0, y, stride);
        const bool innerRow = y >= 1 && y <= height - 2;
        for (int x = 0; x < width; ++x) {
            const uint8_t v = row[x];
            if (v == 0) continue;
            bool border;
            if (innerRow && x >= 1 && x <= width - 2) {
                const uint8_t* p = row + x;
                border = p[n.step[0]] != v || p[n.step[1]] != v || p[n.step[2]] != v ||
                         p[n.step[3]] != v;
            } else {
                int same = 0;
                for (int k = 0; k < 4; ++k) {
                    const int nx = x + n.dx[k], ny = y + n.dy[k];
                    if (inside(nx, ny, width, height) && row[x + n.step[k]] == v) ++same;
                }
                border = same < 4;
            }
            if (!border) continue;
            scratch[2 * end] = static_cast<int16_t>(x);
            scratch[2 * end + 1] = static_cast<int16_t>(y);
            ++end;
        }
    }
    for (size_t i = 0; i < end; ++i)
        img[pixelOffset(scratch[2 * i], scratch[2 * i + 1], stride)] = 0;

    size_t begin = 0;
    for (int layer = 1; layer < layers && begin < end; ++layer) {
        size_t next = end;
        for (size_t i = begin; i < end; ++i) {
            const int x = scratch[2 * i], y = scratch[2 * i + 1];
            uint8_t* p = img + pixelOffset(x, y, stride);
            for (int k = 0; k < 4; ++k) {
                const int nx = x + n.dx[k], ny = y + n.dy[k];
                if (!inside(nx, ny, width, height)) continue;
                uint8_t* q = p + n.step[k];
                if (*q == 0) continue;
                *q = 0;
                scratch[2 * next] = static_cast<int16_t>(nx);
                scratch[2 * next + 1] = static_cast<int16_t>(ny);
                ++next;
            }
        }
        begin = end;
        end = next;
    }
    return static_cast<int>(end);
}

// Lists are appended as in peelRegionGray8; a grown pixel is non-zero, so it
// is listed once and all lists fit the width x height triples of the scratch.
int growRegionGray8(int16_t* scratch, uint8_t* img, int width, int stride, int height, int layers,
                    int value) {
    if (!usableInt16Image(width, height)) return 0;
    // A fixed value of 0 would write 0 into 0: nothing grows.
    if (value >= 0 && static_cast<uint8_t>(value) == 0) return 0;
    const FourNeighbourSteps n(stride);
    size_t end = 0;  // triples listed so far

    // First layer, judged on the image as it was on entry.
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = img + pixelOffset(0, y, stride);
        const bool innerRow = y >= 1 && y <= height - 2;
        for (int x = 0; x < width; ++x) {
            if (row[x] != 0) continue;
            const bool interior = innerRow && x >= 1 && x <= width - 2;
            uint8_t reached = 0;
            for (int k = 0; k < 4 && reached == 0; ++k) {
                if (!interior && !inside(x + n.dx[k], y + n.dy[k], width, height)) continue;
                reached = row[x + n.step[k]];
            }
            if (reached == 0) continue;
            const uint8_t v = value >= 0 ? static_cast<uint8_t>(value) : reached;
            scratch[3 * end] = static_cast<int16_t>(x);
            scratch[3 * end + 1] = static_cast<int16_t>(y);
            scratch[3 * end + 2] = static_cast<int16_t>(v);
            ++end;
        }
    }
    for (size_t i = 0; i < end; ++i)
        img[pixelOffset(scratch[3 * i], scratch[3 * i + 1], stride)] =
            static_cast<uint8_t>(scratch[3 * i + 2]);

    size_t begin = 0;
    for (int layer = 1; layer < layers && begin < end; ++layer) {
        size_t next = end;
        for (size_t i = begin; i < end; ++i) {
            const int x = scratch[3 * i], y = scratch[3 * i + 1];
            const int16_t v = scratch[3 * i + 2];
            uint8_t* p = img + pixelOffset(x, y, stride);
            for (int k = 0; k < 4; ++k) {
                const int nx = x + n.dx[k], ny = y + n.dy[k];
                if (!inside(nx, ny, width, height)) continue;
                uint8_t* q = p + n.step[k];
                if (*q != 0) continue;
                *q = static_cast<uint8_t>(v);
                scratch[3 * next] = static_cast<int16_t>(nx);
                scratch[3 * next + 1] = static_cast<int16_t>(ny);
                scratch[3 * next + 2] = v;
                ++next;
            }
        }
        begin = end;
        end = next;
    }
    return static_cast<int>(end);
}

void growLabelGray16(uint16_t* plane, int width, int stride, int height) {
    if (width < 1 || height < 1 || stride < width) return;
    // A pixel grows when one of its 4-neighbours held 1 on entry. The grown
    // pixels are 128 until the end, and every 128 (one there on entry too)
    // becomes 1 then; since neither 0 nor 128 is 1, marking in place reads
    // the same as reading the plane as it was on entry, which is what this
    // does from copies of the row above and the row itself.
    constexpr uint16_t kMark = 128;
    auto settle = [](uint16_t v) { return v == kMark ? uint16_t(1) : v; };
    std::vector<uint16_t> above(static_cast<size_t>(width)), current(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        uint16_t* row = plane + pixelOffset(0, y, stride);
        const uint16_t* below = y + 1 < height ? row + stride : nullptr;
        std::copy(row, row + width, current.begin());
        const uint16_t* up = y > 0 ? above.data() : nullptr;
        const uint16_t* cur = current.data();
        auto grown = [&](int x) {
            const bool touches = (below && below[x] == 1) || (x > 0 && cur[x - 1] == 1) ||
                                 (x + 1 < width && cur[x + 1] == 1) || (up && up[x] == 1);
            return cur[x] != 0 ? settle(cur[x]) : uint16_t(touches ? 1 : 0);
        };
        row[0] = grown(0);
        if (up && below) {
            for (int x = 1; x < width - 1; ++x) {
                const uint16_t touches = uint16_t((below[x] == 1) | (cur[x - 1] == 1) |
                                                  (cur[x + 1] == 1) | (up[x] == 1));
                row[x] = cur[x] != 0 ? settle(cur[x]) : touches;
            }
        } else {
            for (int x = 1; x < width - 1; ++x) row[x] = grown(x);
        }
        if (width > 1) row[width - 1] = grown(width - 1);
        for (int x = width; x < stride; ++x) row[x] = settle(row[x]);
        above.swap(current);
    }
}

}  // namespace imaging
