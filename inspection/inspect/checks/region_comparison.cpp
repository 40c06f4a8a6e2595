#include "inspection/inspect/checks/region_comparison.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <vector>

#include "base/numeric.h"
#include "imaging/byte_lanes.h"
#include "imaging/morphology.h"
#include "imaging/seed_fill.h"
#include "inspection/inspect/windows/cad_direction_extent.h"
#include "inspection/inspect/windows/geometry.h"

namespace tarvik {

namespace {

using imaging::pixelOffset;
using imaging::RegionBounds;

constexpr int kSide = kWindowSide;
constexpr int kCentre = kWindowCentre;
constexpr size_t kWindowPixels = kWindowBytes;

// scanWindowRuns
constexpr int kMaxStepRun = 3;

// checkCadRegionAtCentre
constexpr int kCentreSearchRings = 57;
constexpr int kEraseRings = 4;
constexpr int kMaxReach = 60;

// compareRegionsPrep
constexpr uint8_t kUnlabelled = 1;
constexpr int kFirstLabel = 2;
constexpr int kLastLabel = 99;

// compareRegions: marks in imgMask.
constexpr uint8_t kImage = 255;
constexpr uint8_t kExamined = 129;
constexpr uint8_t kMatching = 128;
constexpr uint8_t kSmallOnCad = 131;
constexpr uint8_t kNotMatching = 130;
constexpr int kLargeOverlap = 100;
constexpr int kOverlapSlack = 3;
constexpr int kGrowLayers = 10;
constexpr int kCentreSquare = 15;
constexpr int kMinMissingPiece = 200;
constexpr int kSeedPairs = 10;

inline bool insideWindow(int x, int y) { return x >= 0 && x < kSide && y >= 0 && y < kSide; }

// Visits the square ring of half-size d around (cx, cy) in the order row
// cy+d, column cx+d, row cy-d, column cx-d (each ascending), skipping pixels
// outside the window, until visit returns true. Corners come twice.
template <typename Visit>
bool visitRing(int cx, int cy, int d, Visit visit) {
    for (int x = cx - d; x <= cx + d; ++x)
        if (insideWindow(x, cy + d) && visit(x, cy + d)) return true;
    for (int y = cy - d; y <= cy + d; ++y)
        if (insideWindow(cx + d, y) && visit(cx + d, y)) return true;
    for (int x = cx - d; x <= cx + d; ++x)
        if (insideWindow(x, cy - d) && visit(x, cy - d)) return true;
    for (int y = cy - d; y <= cy + d; ++y)
        if (insideWindow(cx - d, y) && visit(cx - d, y)) return true;
    return false;
}

// A window pixel; outside the window reads as 0, like the cleared bands.
inline uint8_t windowPixel(const uint8_t* win, int x, int y) {
    return insideWindow(x, y) ? win[pixelOffset(x, y, kSide)] : 0;
}

inline bool differ(uint8_t a, uint8_t b) { return (a != 0) != (b != 0); }

// compareRegions works on planes of the caller's width, stride and height.
struct Plane {
    int width, stride, height;
    ptrdiff_t at(int x, int y) const { return pixelOffset(x, y, stride); }
};

// Whether any pixel of row y passes `test` (given the pixel's offset and
// returning 0 or 1), all of them tested together.
template <typename Test>
bool rowHasPassing(const Plane& p, int y, Test test) {
    const ptrdiff_t row = p.at(0, y);
    uint8_t any = 0;
    for (int x = 0; x < p.width; ++x) any |= test(row + x);
    return any != 0;
}

// Calls visit(x, y) for the pixels that pass `test`, row by row from the
// top and each row from the left, as a scan that tests each pixel when it
// reaches it: the visits may only take pixels out of the passing set, never
// add any, and each visit tests its pixel again.
template <typename Test, typename Visit>
void forEachRowMajor(const Plane& p, Test test, Visit visit) {
    for (int y = 0; y < p.height; ++y) {
        if (!rowHasPassing(p, y, test)) continue;
        const ptrdiff_t row = p.at(0, y);
        for (int x = 0; x < p.width; ++x)
            if (test(row + x)) visit(x, y);
    }
}

// The same column by column from the left and each column from the top.
// The pixels are tested row by row first, which reads the planes in memory
// order, and the passing ones visited from a bit set per column.
template <typename Test, typename Visit>
void forEachColumnMajor(const Plane& p, Test test, Visit visit) {
    const size_t words = (static_cast<size_t>(p.height) + 63) / 64;
    std::vector<uint64_t> passing(words * static_cast<size_t>(p.width), 0);
    for (int y = 0; y < p.height; ++y) {
        if (!rowHasPassing(p, y, test)) continue;
        const ptrdiff_t row = p.at(0, y);
        uint64_t* column = passing.data() + size_t(y) / 64;
        const int shift = y % 64;
        for (int x = 0; x < p.width; ++x) column[size_t(x) * words] |= uint64_t(test(row + x)) << shift;
    }
    for (int x = 0; x < p.width; ++x)
        for (size_t w = 0; w < words; ++w)
            for (uint64_t bits = passing[size_t(x) * words + w]; bits != 0; bits &= bits - 1)
                visit(x, int(w * 64) + std::countr_zero(bits));
}

// Whether cadPiece holds material in row y over columns x0..x1, or in column
// x over rows y0..y1.
bool rowSegmentSet(const uint8_t* img, const Plane& p, int y, int x0, int x1) {
    for (int x = x0; x <= x1; ++x)
        if (img[p.at(x, y)] != 0) return true;
    return false;
}

bool columnSegmentSet(const uint8_t* img, const Plane& p, int x, int y0, int y1) {
    for (int y = y0; y <= y1; ++y)
        if (img[p.at(x, y)] != 0) return true;
    return false;
}

// First pass: every image piece on the CAD piece is examined and marked as
// matching (128), small and almost wholly on the CAD piece (131) or not
// matching (130). Returns whether any piece matched.
bool markImagePieces(int16_t* stack, const uint8_t* cadPiece, uint8_t* imgMask, const Plane& p,
                     int bandX, int bandY, bool* cadPieceEmpty) {
    bool matched = false;
    const int64_t innerRight = int64_t{p.width} - 1 - bandX;
    const int64_t innerBottom = int64_t{p.height} - 1 - bandY;
    for (int y = 0; y < p.height && *cadPieceEmpty; ++y) {
        const uint8_t* row = cadPiece + p.at(0, y);
        uint8_t any = 0;
        for (int x = 0; x < p.width; ++x) any |= row[x];
        if (any != 0) *cadPieceEmpty = false;
    }
    // The fills only turn image pixels (255) into marks. A piece's mark
    // depends on the piece and the CAD piece alone, so the pieces may be met
    // in any order: row by row here.
    auto onCadPiece = [&](ptrdiff_t i) { return uint8_t((cadPiece[i] != 0) & (imgMask[i] == kImage)); };
    forEachRowMajor(p, onCadPiece, [&](int x, int y) {
        RegionBounds b{};
        const int count = imaging::seedFillGray8(stack, imgMask, p.width, p.stride, p.height, x,
                                                 y, kExamined, &b);
        int overlap = 0;
        for (int yy = b.minY; yy <= b.maxY; ++yy)
            for (int xx = b.minX; xx <= b.maxX; ++xx)
                if (imgMask[p.at(xx, yy)] == kExamined && cadPiece[p.at(xx, yy)] != 0)
                    ++overlap;
        uint8_t mark = kNotMatching;
        if (overlap > count / 2) {
            mark = (overlap >= kLargeOverlap || overlap < count - kOverlapSlack) ? kMatching
                                                                                 : kSmallOnCad;
        } else if (b.minY == bandY && b.maxY == innerBottom) {
            if (rowSegmentSet(cadPiece, p, b.minY, b.minX, b.maxX) &&
                rowSegmentSet(cadPiece, p, b.maxY, b.minX, b.maxX))
                mark = kMatching;
        } else if (b.minX == bandX && b.maxX == innerRight) {
            if (columnSegmentSet(cadPiece, p, b.minX, b.minY, b.maxY) &&
                columnSegmentSet(cadPiece, p, b.maxX, b.minY, b.maxY))
                mark = kMatching;
        }
        if (mark == kMatching) matched = true;
        imaging::seedFillGray8(stack, imgMask, p.width, p.stride, p.height, x, y, mark,
                               nullptr);
    });
    return matched;
}

// With no CAD piece, only the image piece nearest the centre stays (as 255).
void keepCentrePiece(int16_t* stack, uint8_t* imgMask, const Plane& p) {
    const int cx = p.width / 2, cy = p.height / 2;
    const int rings = std::min(cx, cy);
    int sx = -1, sy = -1;
    auto take = [&](int x, int y) {
        if (imgMask[p.at(x, y)] == 0) return false;
        sx = x;
        sy = y;
        return true;
    };
    for (int d = 0; d < rings && sx < 0; ++d) {
        for (int y = cy - d; y <= cy + d && sx < 0; ++y) {
            if (!take(cx + d, y)) take(cx - d, y);
        }
        for (int x = cx - d; x <= cx + d && sx < 0; ++x) {
            if (!take(x, cy + d)) take(x, cy - d);
        }
    }
    if (sx < 0) return;
    imaging::seedFillGray8(stack, imgMask, p.width, p.stride, p.height, sx, sy, kMatching, nullptr);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            uint8_t& m = imgMask[p.at(x, y)];
            m = m == kMatching ? kImage : 0;
        }
    }
}

// With no CAD piece at all: clears the inner border lines that hold image
// material; an image piece that crossed the window leaves material behind.
bool crossesEmptyWindow(uint8_t* imgMask, const Plane& p, int bandX, int bandY) {
    int cleared = 0;
    auto clearRow = [&](int64_t y) {
        if (y < 0 || y >= p.height ||
            !rowSegmentSet(imgMask, p, static_cast<int>(y), 0, p.width - 1))
            return;
        for (int x = 0; x < p.width; ++x) imgMask[p.at(x, static_cast<int>(y))] = 0;
        ++cleared;
    };
    auto clearColumn = [&](int64_t x) {
        if (x < 0 || x >= p.width ||
            !columnSegmentSet(imgMask, p, static_cast<int>(x), 0, p.height - 1))
            return;
        for (int y = 0; y < p.height; ++y) imgMask[p.at(static_cast<int>(x), y)] = 0;
        ++cleared;
    };
    clearRow(bandY);
    clearRow(int64_t{p.height} - 1 - bandY);
    clearColumn(bandX);
    clearColumn(int64_t{p.width} - 1 - bandX);
    if (cleared < 2) return false;
    int64_t remaining = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) remaining += imgMask[p.at(x, y)] == kImage;
    return remaining > p.width || remaining > p.height;
}

// Masks imgOut to the pixels where imgMask is 128. Returns whether imgMask
// holds a 128 at all; noMatch goes false when a masked pixel holds material.
bool maskImageOut(const uint8_t* imgMask, uint8_t* imgOut, const Plane& p, bool* noMatch) {
    bool anyMatching = false;
    const int pixelSize = p.stride / p.width;
    if (pixelSize == 1) {
        // Without branches, so that the loop runs in vector steps.
        const size_t bytes = imaging::imageBytes(p.stride, p.height);
        uint8_t matching = 0, materialMatching = 0;
        for (size_t i = 0; i < bytes; ++i) {
            const uint8_t keep = imgMask[i] == kMatching ? 0xff : 0;
            matching |= keep;
            materialMatching |= uint8_t(keep & imgOut[i]);
            imgOut[i] &= keep;
        }
        anyMatching = matching != 0;
        if (materialMatching != 0) *noMatch = false;
    } else if (pixelSize == 3) {
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                uint8_t* px = imgOut + p.at(3 * x, y);
                if (imgMask[p.at(x, y)] == kMatching) {
                    anyMatching = true;
                    if (px[0] != 0 || px[1] != 0 || px[2] != 0) *noMatch = false;
                } else {
                    px[0] = px[1] = px[2] = 0;
                }
            }
        }
    }
    return anyMatching;
}

}  // namespace

void scanWindowRuns(uint8_t* win, int bandX, int bandY) {
    bandX = std::max(bandX, 0);
    bandY = std::max(bandY, 0);

    // Rows: a run is a step when, in each of its columns, one of the pixels
    // above and below is set and the other not.
    for (int y = bandY + 1; y <= kSide - 2 - bandY; ++y) {
        uint8_t* row = win + pixelOffset(0, y, kSide);
        int run = 0, start = 0;
        for (int x = bandX + 1; x <= kSide - 2 - bandX; ++x) {
            if (row[x] != 0) {
                if (run++ == 0) start = x;
                continue;
            }
            if (run >= 1 && run <= kMaxStepRun && start != bandX + 1) {
                bool step = true;
                for (int i = start; i < x && step; ++i)
                    step = differ(row[i - kSide], row[i + kSide]);
                if (step) std::fill(row + start, row + x, uint8_t{0});
            }
            if (row[x - kSide] != 0 && row[x + kSide] != 0 && row[x - 1] != 0 && row[x + 1] != 0)
                row[x] = row[x - 1];
            run = 0;
        }
    }

    // Columns: the same with the left and right neighbours; no holes filled.
    for (int x = bandX; x <= kSide - 1 - bandX; ++x) {
        int run = 0, start = 0;
        for (int y = bandY; y <= kSide - 1 - bandY; ++y) {
            if (win[pixelOffset(x, y, kSide)] != 0) {
                if (run++ == 0) start = y;
                continue;
            }
            if (run >= 1 && run <= kMaxStepRun && start != bandY) {
                bool step = true;
                for (int j = start; j < y && step; ++j)
                    step = differ(windowPixel(win, x - 1, j), windowPixel(win, x + 1, j));
                if (step)
                    for (int j = start; j < y; ++j) win[pixelOffset(x, j, kSide)] = 0;
            }
            run = 0;
        }
    }
}

bool checkCadRegionAtCentre(int16_t* stack, uint8_t* work, const uint8_t* cadWin, int reach) {
    if (reach < 1) return false;
    for (size_t i = 0; i < kWindowPixels; ++i) work[i] = cadWin[i] != 0 ? 255 : 0;

    const uint8_t centre = work[pixelOffset(kCentre, kCentre, kSide)];
    int qx = kCentre, qy = kCentre;
    for (int d = 0; d < kCentreSearchRings; ++d) {
        const bool found = visitRing(kCentre, kCentre, d, [&](int x, int y) {
            if (work[pixelOffset(x, y, kSide)] == centre) return false;
            qx = x;
            qy = y;
            return true;
        });
        if (found) break;
    }

    const int rings = std::min(reach, kMaxReach);
    for (int k = 0; k < rings; ++k) {
        bool farMaterial = false;
        visitRing(qx, qy, k, [&](int x, int y) {
            if (work[pixelOffset(x, y, kSide)] == 0) return false;
            if (k >= kEraseRings) {
                farMaterial = true;
                return true;
            }
            imaging::seedFillGray8(stack, work, kSide, kSide, kSide, x, y, 0, nullptr);
            return false;
        });
        if (farMaterial) return false;
    }
    return true;
}

void compareRegionsPrep(int16_t* stack, const uint8_t* imgSkel, uint8_t* cadLabels, uint8_t* cadWin,
                        int bandX, int bandY) {
    bandX = std::max(bandX, 0);
    bandY = std::max(bandY, 0);
    for (size_t i = 0; i < kWindowPixels; ++i) cadLabels[i] = cadLabels[i] != 0 ? kUnlabelled : 0;

    int overlap[kLastLabel + 1] = {};
    int next = kFirstLabel;
    // A fill turns unlabelled pixels into labelled ones, never into 0, so the
    // pixels looked at are those set in both planes from the start: stretches
    // of 16 with none are passed over.
    auto anyInBoth16 = [&](ptrdiff_t i) {
        return imaging::byteBits16(_mm_or_si128(imaging::bytesZero16(imgSkel + i),
                                                imaging::bytesZero16(cadLabels + i))) != 0xFFFF;
    };
    for (int y = bandY; y <= kSide - 1 - bandY; ++y) {
        for (int x = bandX; x <= kSide - 1 - bandX; ++x) {
            const ptrdiff_t i = pixelOffset(x, y, kSide);
            if (x + 16 <= kSide - bandX && !anyInBoth16(i)) {
                x += 15;
                continue;
            }
            if (imgSkel[i] == 0 || cadLabels[i] == 0) continue;
            if (cadLabels[i] == kUnlabelled) {
                imaging::seedFillGray8(stack, cadLabels, kSide, kSide, kSide, x, y, next, nullptr);
                next = std::min(next + 1, kLastLabel);
            } else {
                ++overlap[cadLabels[i]];
            }
        }
    }

    int chosen = 0, most = 0;
    for (int label = kUnlabelled; label <= kLastLabel; ++label) {
        if (overlap[label] > most) {
            most = overlap[label];
            chosen = label;
        }
    }
    if (chosen == 0) {
        // Nothing overlapped: the piece nearest the centre joins the pieces
        // the skeleton never met.
        chosen = kUnlabelled;
        for (int d = 0; d <= kCentre; ++d) {
            const bool found = visitRing(kCentre, kCentre, d, [&](int x, int y) {
                if (cadLabels[pixelOffset(x, y, kSide)] == 0) return false;
                imaging::seedFillGray8(stack, cadLabels, kSide, kSide, kSide, x, y, kUnlabelled,
                                       nullptr);
                return true;
            });
            if (found) break;
        }
    }
    for (size_t i = 0; i < kWindowPixels; ++i) cadWin[i] = cadLabels[i] != chosen ? 0 : cadWin[i];
}

int compareRegions(int16_t* stack, const uint8_t* cadAll, uint8_t* cadPiece, uint8_t* imgMask,
                   uint8_t* imgOut, int width, int stride, int height, int bandX, int bandY,
                   bool* cadPieceEmpty, bool* noMatch, int seeds[20]) {
    *cadPieceEmpty = true;
    *noMatch = false;
    if (width < 1 || height < 1 || stride < width) return 0;
    bandX = std::max(bandX, 0);
    bandY = std::max(bandY, 0);
    const Plane p{width, stride, height};
    const int64_t innerRight = int64_t{width} - 1 - bandX;
    const int64_t innerBottom = int64_t{height} - 1 - bandY;

    const bool matched = markImagePieces(stack, cadPiece, imgMask, p, bandX, bandY, cadPieceEmpty);
    if (*cadPieceEmpty) keepCentrePiece(stack, imgMask, p);

    if (!matched) {
        // Parts of unmatched pieces within reach of the CAD piece count as
        // matching; the grown layers (128) are taken off the CAD piece again.
        imaging::growRegionGray8(stack, cadPiece, width, stride, height, kGrowLayers, kMatching);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t& c = cadPiece[p.at(x, y)];
                if (c == 0) continue;
                uint8_t& m = imgMask[p.at(x, y)];
                if (m == kNotMatching) m = kMatching;
                if (c == kMatching) c = 0;
            }
    }

    int cadPixels = 0;
    for (int y = 0; y < height; ++y) {
        uint8_t* maskRow = imgMask + p.at(0, y);
        for (int x = 0; x < width; ++x) maskRow[x] = maskRow[x] == kNotMatching ? kImage : maskRow[x];
        const uint8_t* cadRow = cadPiece + p.at(0, y);
        for (int x = 0; x < width; ++x) cadPixels += cadRow[x] != 0;
    }

    if (cadPixels == 0 && crossesEmptyWindow(imgMask, p, bandX, bandY)) return kRegionsExtraMark;

    if (cadAll) {
        // Every image piece that touches the CAD goes, in whatever order.
        auto onCad = [&](ptrdiff_t i) { return uint8_t((imgMask[i] == kImage) & (cadAll[i] != 0)); };
        forEachRowMajor(p, onCad, [&](int x, int y) {
            imaging::seedFillGray8(stack, imgMask, width, stride, height, x, y, 0, nullptr);
        });
    }

    // Extra pieces off the CAD piece: measured when they lie near the centre,
    // a sign of a large difference when they reach the border after one was.
    const CadBorderContacts contacts =
        findCadBorderContacts(cadPiece, width, stride, height, bandX, bandY);
    int m = 0;
    bool bigMark = false;
    const int cx = width / 2, cy = height / 2;
    // The fills only clear image pixels; the order of the pieces decides
    // the result.
    auto offCadPiece = [&](ptrdiff_t i) { return uint8_t((imgMask[i] == kImage) & (cadPiece[i] == 0)); };
    forEachColumnMajor(p, offCadPiece, [&](int x, int y) {
        if (imgMask[p.at(x, y)] != kImage) return;
        RegionBounds b{};
        imaging::seedFillGray8(stack, imgMask, width, stride, height, x, y, 0, &b);
        if (b.maxY >= innerBottom || b.minY <= bandY || b.minX <= bandX ||
            b.maxX >= innerRight) {
            if (m > 0) bigMark = true;
        } else if (b.maxY >= cy - kCentreSquare && b.minY <= cy + kCentreSquare &&
                   b.maxX >= cx - kCentreSquare && b.minX <= cx + kCentreSquare) {
            m = std::max(m, extentAcrossCad(contacts, b));
            if (seeds) {
                std::copy_backward(seeds, seeds + 2 * (kSeedPairs - 1), seeds + 2 * kSeedPairs);
                seeds[0] = x;
                seeds[1] = y;
            }
        }
    });

    *noMatch = true;
    const bool anyMatching = maskImageOut(imgMask, imgOut, p, noMatch);
    if (!anyMatching && cadPixels > kMinMissingPiece) return kRegionsMissingMark;
    return (*noMatch && bigMark) ? kRegionsExtraMark : m;
}

}  // namespace tarvik
