#include "inspection/inspect/checks/centre_regions.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>

#include "base/numeric.h"
#include "imaging/byte_lanes.h"
#include "imaging/seed_fill.h"
#include "imaging/thinning.h"
#include "inspection/inspect/windows/cad_direction_extent.h"
#include "inspection/inspect/windows/geometry.h"

namespace tarvik {

namespace {

using imaging::RegionBounds;

constexpr int kSide = kWindowSide;
constexpr int kCentre = kWindowCentre;
constexpr size_t kWindowPixels = kWindowBytes;

constexpr uint8_t kSet = 255;
constexpr uint8_t kExamined = 128;

// Centre search: 60 radii, each looking in eight directions in this order.
constexpr int kSearchRadii = 60;
constexpr int kDirections[8][2] = {{1, 0},  {1, -1}, {0, -1}, {-1, -1},
                                   {-1, 0}, {-1, 1}, {0, 1},  {1, 1}};

// measureCentreRegion
constexpr int kMinPiecePixels = 50;
constexpr double kMinLineDiagonal = 30.0;
constexpr int kLineShortfall = 10;
constexpr int kLongPiecePixels = 150;
constexpr int kSidePiecePixels = 50;

// markRegionsAroundCentre
constexpr int kLargeCadPiece = 225;

inline size_t at(int x, int y) { return static_cast<size_t>(imaging::pixelOffset(x, y, kSide)); }

// Radius at most 59 keeps every probe inside the window (1..119).
bool findCentreSeed(const uint8_t* win, int* seedX, int* seedY) {
    for (int r = 0; r < kSearchRadii; ++r) {
        for (const auto& d : kDirections) {
            const int x = kCentre + r * d[0], y = kCentre + r * d[1];
            if (win[at(x, y)] != 0) {
                *seedX = x;
                *seedY = y;
                return true;
            }
        }
    }
    return false;
}

// Fills on a 120-window. The box starts at the seed, so it is defined even
// when the seed already held the mark and nothing changed.
int fillWindow(int16_t* stack, uint8_t* win, int x, int y, int value, RegionBounds* box) {
    if (box != nullptr) *box = RegionBounds{y, y, x, x};
    return imaging::seedFillGray8(stack, win, kSide, kSide, kSide, x, y, value, box);
}

bool holdsValue(const uint8_t* win, uint8_t v) {
    return std::memchr(win, v, kWindowPixels) != nullptr;
}

float boxDiagonal(const RegionBounds& b) {
    const double w = b.maxX - b.minX, h = b.maxY - b.minY;
    return static_cast<float>(std::sqrt(w * w + h * h));
}

void keepExaminedAsMask(uint8_t* win) {
    for (size_t i = 0; i < kWindowPixels; ++i) win[i] = win[i] == kExamined ? kSet : 0;
}

bool sharesSide(const RegionBounds& p, const RegionBounds& g) {
    return p.maxY == g.maxY || p.minY == g.minY || p.minX == g.minX || p.maxX == g.maxX;
}

}  // namespace

namespace {

// Whether any of the 16 pixels from i holds va in a and vb in b. The fills
// of the scans below turn kSet into kExamined, so they only take pixels away
// from those a scan starts a fill from: a stretch of 16 with none has none
// later either and is passed over.
bool anyPairIn16(const uint8_t* a, uint8_t va, const uint8_t* b, uint8_t vb, size_t i) {
    return imaging::byteBits16(_mm_and_si128(imaging::bytesEqual16(a + i, va),
                                             imaging::bytesEqual16(b + i, vb))) != 0;
}

}  // namespace

void measureCentreRegion(int16_t* stack, uint8_t* imgWin, uint8_t* cadWin, int bandX, int bandY,
                         bool isLine, bool* lineBroken, int pos[2], float* score) {
    pos[0] = kCentre;
    pos[1] = kCentre;
    *score = 0.0f;
    *lineBroken = false;

    // Find the piece to measure, erasing specks on the way; each speck leaves
    // its extent across the CAD's direction as the score.
    RegionBounds r{};
    float diag = 0.0f;
    for (;;) {
        int sx = 0, sy = 0;
        if (!findCentreSeed(imgWin, &sx, &sy)) return;
        const int n = fillWindow(stack, imgWin, sx, sy, kExamined, &r);
        diag = boxDiagonal(r);
        if (n >= kMinPiecePixels && (!isLine || diag >= kMinLineDiagonal)) break;
        const bool otherImage = holdsValue(imgWin, kSet);
        const bool anyCad = holdsValue(cadWin, kSet);
        if (otherImage != anyCad) break;
        const CadBorderContacts contacts =
            findCadBorderContacts(cadWin, kSide, kSide, kSide, bandX, bandY);
        *score = static_cast<float>(extentAcrossCad(contacts, r));
        fillWindow(stack, imgWin, sx, sy, 0, nullptr);
    }

    // The CAD pieces under the piece; the largest gives the box g.
    int cadPieces = 0, largest = 0;
    RegionBounds g{};
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            if (x + 16 <= kSide && !anyPairIn16(imgWin, kExamined, cadWin, kSet, at(x, y))) {
                x += 15;
                continue;
            }
            if (imgWin[at(x, y)] != kExamined || cadWin[at(x, y)] != kSet) continue;
            RegionBounds b{};
            const int m = fillWindow(stack, cadWin, x, y, kExamined, &b);
            ++cadPieces;
            if (m > largest) {
                largest = m;
                g = b;
            }
        }
    }
    if (cadPieces == 0) {
        if (diag > *score) *score = diag;
        return;
    }

    // The other image pieces on those CAD pieces.
    int imagePieces = 1;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            if (x + 16 <= kSide && !anyPairIn16(cadWin, kExamined, imgWin, kSet, at(x, y))) {
                x += 15;
                continue;
            }
            if (cadWin[at(x, y)] != kExamined || imgWin[at(x, y)] != kSet) continue;
            fillWindow(stack, imgWin, x, y, kExamined, nullptr);
            ++imagePieces;
        }
    }
    if (!isLine) return;

    // A centred CAD line that fills its box, with the image piece well short
    // of it along the line.
    const int64_t ch = g.maxY - g.minY, cw = g.maxX - g.minX;
    if (ch * cw <= largest) {
        if (cw > ch) {
            *lineBroken = g.minX == kSide - 1 - g.maxX && r.maxX - r.minX < cw - kLineShortfall;
        } else {
            *lineBroken = g.minY == kSide - 1 - g.maxY && r.maxY - r.minY < ch - kLineShortfall;
        }
    }
    if (*lineBroken || imagePieces <= 1) return;

    // Walk the CAD skeleton: two or more long image pieces along it break the
    // line. From the first long piece on, pos follows the box centre farthest
    // from the window centre.
    keepExaminedAsMask(imgWin);
    keepExaminedAsMask(cadWin);
    imaging::thinGray8(cadWin, kSide, kSide, kSide, true);
    int longPieces = 0;
    bool following = false;
    int64_t farthest = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            if (cadWin[at(x, y)] == 0 || imgWin[at(x, y)] != kSet) continue;
            RegionBounds p{};
            const int count = fillWindow(stack, imgWin, x, y, kExamined, &p);
            if (count > kLongPiecePixels || (count > kSidePiecePixels && sharesSide(p, g))) {
                ++longPieces;
                following = true;
            }
            if (!following) continue;
            const int cx = (p.minX + p.maxX) / 2, cy = (p.minY + p.maxY) / 2;
            const int64_t dx = cx - kCentre, dy = cy - kCentre;
            const int64_t d2 = dx * dx + dy * dy;
            if (d2 > farthest) {
                farthest = d2;
                pos[0] = cx;
                pos[1] = cy;
            }
        }
    }
    if (longPieces >= 2) *lineBroken = true;
}

void markRegionsAroundCentre(int16_t* stack, uint8_t* imgWin, uint8_t* cadWin, int* count) {
    *count = 0;
    int sx = 0, sy = 0;
    if (!findCentreSeed(imgWin, &sx, &sy)) {
        *count = 1;
        return;
    }
    fillWindow(stack, imgWin, sx, sy, kExamined, nullptr);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            if (imgWin[at(x, y)] != kExamined || cadWin[at(x, y)] != kSet) continue;
            if (fillWindow(stack, cadWin, x, y, kExamined, nullptr) > kLargeCadPiece) ++*count;
        }
    }
}

int countCentreRegions(int16_t* stack, uint8_t* work, const uint8_t* cadWin,
                       const uint8_t* imgWin) {
    uint8_t* img = work;
    uint8_t* cad = work + kWindowPixels;
    std::memcpy(img, imgWin, kWindowPixels);
    std::memcpy(cad, cadWin, kWindowPixels);
    int count = 0;
    markRegionsAroundCentre(stack, img, cad, &count);
    return count > 1 ? 2 : 0;
}

}  // namespace tarvik
