/*
 * Compares a CAD window with an image window pixel by pixel and fills the voids that image
 * material surrounds. A region under test is flooded with a mark, which also gives its box;
 * isEnclosed then searches around it for image background. The answer settles its final mark, and
 * the image is written last, from the pixels marked 64.
 */
#include "inspection/inspect/checks/difference_regions.h"

#include <algorithm>
#include <cstddef>

#include "base/numeric.h"
#include "imaging/seed_fill.h"
#include "inspection/inspect/windows/geometry.h"
#include "inspection/inspect/windows/window_edits.h"

namespace tarvik {

namespace {

using imaging::RegionBounds;

constexpr int kSide = kWindowSide;

// The two functions share values but not meanings: 255 and 128 are extra and missing in
// diffRegionsSigned, differing and under examination in diffMaskRegions. 127 and 64 mean the same
// in both.
constexpr uint8_t kExtra = 255;
constexpr uint8_t kMissing = 128;
constexpr uint8_t kDiffer = 255;
constexpr uint8_t kExamined = 128;
constexpr uint8_t kOpen = 127;
constexpr uint8_t kEnclosed = 64;

// The central square whose regions diffRegionsSigned examines.
constexpr int kCentralFirst = 45;
constexpr int kCentralLast = 75;

// An n x n plane of stride n.
struct Square {
    int n;
    size_t at(int x, int y) const { return static_cast<size_t>(imaging::pixelOffset(x, y, n)); }
    bool inside(int x, int y) const { return x >= 0 && x < n && y >= 0 && y < n; }
    size_t pixels() const { return imaging::imageBytes(n, n); }
};

int fill(int16_t* stack, uint8_t* plane, const Square& s, int x, int y, int value,
         RegionBounds* box) {
    if (box != nullptr) *box = RegionBounds{y, y, x, x};
    return imaging::seedFillGray8(stack, plane, s.n, s.n, s.n, x, y, value, box);
}

// Whether the region marked `mark` in diff, with box b, is closed in by image
// material: no pixel of the grown box outside the region that has a
// 4-neighbour in the region is image background. Only 4-neighbours inside the
// plane are looked at.
bool isEnclosed(const uint8_t* diff, const uint8_t* img, const Square& s, const RegionBounds& b,
                uint8_t mark) {
    // A region in columns 50..53 is searched over 49..54. Starting at 1 keeps the left and upper
    // neighbours in the plane, so inside() is needed only for steps right and down.
    const int x0 = std::max(1, b.minX - 1), x1 = std::min(s.n - 1, b.maxX + 1);
    const int y0 = std::max(1, b.minY - 1), y1 = std::min(s.n - 1, b.maxY + 1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (diff[s.at(x, y)] == mark || img[s.at(x, y)] != 0) continue;
            for (int k = 0; k < 4; ++k) {
                const int nx = x + imaging::fourNeighbourOffsets[2 * k];
                const int ny = y + imaging::fourNeighbourOffsets[2 * k + 1];
                if (s.inside(nx, ny) && diff[s.at(nx, ny)] == mark) return false;
            }
        }
    }
    return true;
}

}  // namespace

bool diffRegionsSigned(int16_t* stack, uint8_t* diff, const uint8_t* cadWin, uint8_t* imgWin,
                       int* maxHoleWidth, int* maxHoleHeight, bool* clean) {
    const Square s{kSide};
    *clean = true;
    *maxHoleWidth = 0;
    *maxHoleHeight = 0;
    bool found = false;

    for (size_t i = 0; i < s.pixels(); ++i) {
        diff[i] = imgWin[i] == cadWin[i] ? 0 : imgWin[i] > cadWin[i] ? kExtra : kMissing;
    }

    for (int y = kCentralFirst; y <= kCentralLast; ++y) {
        for (int x = kCentralFirst; x <= kCentralLast; ++x) {
            // A region already visited now holds 127 or 64, so it is examined once. The fill is
            // not limited to the central square: a region in columns 40..47 is met at 45 but
            // measured as 8 wide.
            if (diff[s.at(x, y)] != kMissing) continue;
            RegionBounds b{};
            fill(stack, diff, s, x, y, kOpen, &b);
            if (!isEnclosed(diff, imgWin, s, b, kOpen)) continue;
            // Width and height are maximised separately and may come from different voids: boxes
            // of 6x2 and 3x5 give 6 and 5.
            fill(stack, diff, s, x, y, kEnclosed, nullptr);
            *maxHoleWidth = std::max(*maxHoleWidth, b.maxX - b.minX + 1);
            *maxHoleHeight = std::max(*maxHoleHeight, b.maxY - b.minY + 1);
            found = true;
        }
    }
    // This must precede the erosion, which would shrink the 64 areas and leave the rims of the
    // voids unfilled.
    for (size_t i = 0; i < s.pixels(); ++i)
        if (diff[i] == kEnclosed) imgWin[i] = 255;

    // What one erosion leaves of the other differences in the centre.
    erodeOnePixel(diff, kSide, kSide, kSide);
    for (int y = kCentralFirst; y <= kCentralLast; ++y) {
        for (int x = kCentralFirst; x <= kCentralLast; ++x) {
            const uint8_t v = diff[s.at(x, y)];
            if (v == 0 || v == kEnclosed) continue;
            // Clearing the whole region, including its part outside the square, keeps the scan
            // from meeting it again.
            fill(stack, diff, s, x, y, 0, nullptr);
            *clean = false;
        }
    }
    return found;
}

void diffMaskRegions(int16_t* stack, uint8_t* diff, const uint8_t* cad, uint8_t* img, int n) {
    if (n < 1 || n > imaging::kMaxInt16Coordinate) return;
    const Square s{n};
    // The sign is dropped here, so extra and missing pixels that touch form one region, which
    // diffRegionsSigned would keep apart.
    for (size_t i = 0; i < s.pixels(); ++i) diff[i] = cad[i] == img[i] ? 0 : kDiffer;

    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            if (diff[s.at(x, y)] != kDiffer) continue;
            RegionBounds b{};
            // While isEnclosed runs, only the current region holds 128, so earlier regions inside
            // the same box, already 127 or 64, are not taken for part of it.
            fill(stack, diff, s, x, y, kExamined, &b);
            const bool onBorder = b.minX == 0 || b.minY == 0 || b.maxX == n - 1 || b.maxY == n - 1;
            const bool enclosed = !onBorder && isEnclosed(diff, img, s, b, kExamined);
            fill(stack, diff, s, x, y, enclosed ? kEnclosed : kOpen, nullptr);
        }
    }
    for (size_t i = 0; i < s.pixels(); ++i)
        if (diff[i] == kEnclosed) img[i] = 255;
}

}  // namespace tarvik
