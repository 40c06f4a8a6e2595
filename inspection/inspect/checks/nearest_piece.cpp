/*
 * Searches outward from the window's centre for the first set pixel, floods its piece with a
 * temporary mark and then reduces the window to that piece. The box from the flood tells whether
 * the piece spans the inner area; an empty search gives a code chosen by feature class.
 */
#include "inspection/inspect/checks/nearest_piece.h"

#include <cstddef>

#include "base/numeric.h"
#include "imaging/seed_fill.h"
#include "inspection/inspect/windows/geometry.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

constexpr int kSide = kWindowSide;
constexpr int kCentre = kWindowCentre;
constexpr int kRings = 30;
constexpr uint8_t kExamined = 128;
constexpr float kMissingScore = 999.0f;

inline size_t at(int x, int y) { return static_cast<size_t>(imaging::pixelOffset(x, y, kSide)); }

// Ring d around the centre: bottom row, right column, top row, left column,
// each ascending; corners are met twice. Rings below 30 stay inside.
bool findOnRing(const uint8_t* win, int d, int* seedX, int* seedY) {
    auto take = [&](int x, int y) {
        if (win[at(x, y)] == 0) return false;
        *seedX = x;
        *seedY = y;
        return true;
    };
    const int lo = kCentre - d, hi = kCentre + d;
    // The order of the four sides decides which piece wins when two lie on the same ring: the one
    // on the bottom row is taken first.
    for (int x = lo; x <= hi; ++x)
        if (take(x, hi)) return true;
    for (int y = lo; y <= hi; ++y)
        if (take(hi, y)) return true;
    for (int x = lo; x <= hi; ++x)
        if (take(x, lo)) return true;
    for (int y = lo; y <= hi; ++y)
        if (take(lo, y)) return true;
    return false;
}

int missingCode(int featureClass) {
    switch (featureClass) {
        case kClassRectangularPad: return kFlawRectPadMissing;
        case kClassLine: return kFlawZoomedMissingWidth;
        case kClassCircularPad: return kFlawRoundPadMissing;
        default: return kFlawOtherMissing;
    }
}

}  // namespace

int isolateNearestPiece(int16_t* stack, uint8_t* win, int bandX, int bandY, int featureClass,
                        float* score, bool* spans) {
    bool found = false;
    imaging::RegionBounds b{};
    // Nearness is counted in square rings, not straight distance: a pixel at (70, 70) is met on
    // ring 10, before one at (60, 71) on ring 11.
    for (int d = 0; d < kRings && !found; ++d) {
        int sx = 0, sy = 0;
        if (!findOnRing(win, d, &sx, &sy)) continue;
        b = imaging::RegionBounds{sy, sy, sx, sx};
        imaging::seedFillGray8(stack, win, kSide, kSide, kSide, sx, sy, kExamined, &b);
        found = true;
    }
    // This runs even when nothing was found, so pieces beyond the last ring are erased too and the
    // window ends up all 0.
    for (size_t i = 0; i < imaging::imageBytes(kSide, kSide); ++i)
        win[i] = win[i] == kExamined ? 255 : 0;

    *spans = false;
    if (!found) {
        *score = kMissingScore;
        return missingCode(featureClass);
    }
    // With bandY 10 the inner rows are 10..109, so a piece spans vertically when its height is
    // exactly 2 * (60 - 10) = 100.
    const int64_t height = int64_t{b.maxY} - b.minY + 1, width = int64_t{b.maxX} - b.minX + 1;
    *spans = height == 2 * (int64_t{kCentre} - bandY) || width == 2 * (int64_t{kCentre} - bandX);
    return 0;
}

}  // namespace tarvik
