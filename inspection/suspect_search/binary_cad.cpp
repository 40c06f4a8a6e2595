#include "inspection/suspect_search/binary_cad.h"

#include <emmintrin.h>

#include <cstring>

#include "base/numeric.h"
#include "imaging/seed_fill.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

constexpr int kBlock = 6;
constexpr int64_t kMostHoleBlocks = 2777;
constexpr uint8_t kHole = 1, kOpenBackground = 128, kFeature = 255;

// The value a region of code p turns into, or -1 when it stays.
int conversionOf(uint8_t p, uint8_t left) {
    switch (p) {
        case kCadBackground:
        case kCadPadBackground:
            return 0;
        case kCadRectangularPad:
        case kCadLine:
        case kCadCircularPad:
            return 255;
        case kCadEmpty:
        case kCadSpecialZone:
        case 255:
            return -1;
        default:
            return left == 0 ? 0 : left == 255 ? 255 : -1;
    }
}

}  // namespace

namespace {

bool isCommonCode(uint8_t p) {
    return p == kCadBackground || p == kCadPadBackground || p == kCadRectangularPad ||
           p == kCadLine || p == kCadCircularPad;
}

bool isOtherCode(uint8_t p) {
    return conversionOf(p, 1) < 0 && p != kCadEmpty && p != kCadSpecialZone && p != 255;
}

// The conversion exactly as the scan describes it: every region met in scan
// order is filled.
void convertByScan(uint8_t* copy, int width, int stride, int height) {
    for (int y = 0; y < height; ++y) {
        uint8_t* row = copy + imaging::pixelOffset(0, y, stride);
        for (int x = 1; x < width; ++x) {
            const int v = conversionOf(row[x], row[x - 1]);
            if (v >= 0) imaging::seedFillGray8Large(copy, width, stride, height, x, y, v);
        }
    }
}

// Columns 1 .. width - 1 of a row with pads, lines and background codes
// turned into 255 and 0, 16 at a time.
void mapCommonCodes(uint8_t* row, int width) {
    int x = 1;
    const __m128i background = _mm_set1_epi8(char(kCadBackground));
    const __m128i padBackground = _mm_set1_epi8(char(kCadPadBackground));
    const __m128i rectangularPad = _mm_set1_epi8(char(kCadRectangularPad));
    const __m128i line = _mm_set1_epi8(char(kCadLine));
    const __m128i circularPad = _mm_set1_epi8(char(kCadCircularPad));
    for (; x + 16 <= width; x += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i zero =
            _mm_or_si128(_mm_cmpeq_epi8(b, background), _mm_cmpeq_epi8(b, padBackground));
        const __m128i full =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, rectangularPad), _mm_cmpeq_epi8(b, line)),
                         _mm_cmpeq_epi8(b, circularPad));
        const __m128i out = _mm_or_si128(_mm_andnot_si128(_mm_or_si128(zero, full), b), full);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), out);
    }
    for (; x < width; ++x)
        if (isCommonCode(row[x])) row[x] = uint8_t(conversionOf(row[x], 0));
}

// Whether the row holds a code other than 0, 255, 152 and the common ones
// in columns 1 .. width - 1.
bool holdsOtherCode(const uint8_t* row, int width) {
    int x = 1;
    const uint8_t known[8] = {
        kCadEmpty,          255,      kCadSpecialZone, kCadBackground, kCadPadBackground,
        kCadRectangularPad, kCadLine, kCadCircularPad};
    for (; x + 16 <= width; x += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        __m128i isKnown = _mm_setzero_si128();
        for (uint8_t k : known)
            isKnown = _mm_or_si128(isKnown, _mm_cmpeq_epi8(b, _mm_set1_epi8(char(k))));
        if (_mm_movemask_epi8(isKnown) != 0xFFFF) return true;
    }
    for (; x < width; ++x)
        if (isOtherCode(row[x])) return true;
    return false;
}

}  // namespace

void makeBinaryCadCopy(const uint8_t* cad, uint8_t* copy, int width, int stride, int height) {
    if (width < 1 || height < 1) return;
    std::memcpy(copy, cad, imaging::imageBytes(stride, height));
    // A region of a common code becomes its value as soon as the scan meets
    // it, and the scan meets every region that reaches past column 0, so
    // those regions can be mapped pixel by pixel. The scan reads a left
    // neighbour only for other codes; in column 0 its value would depend on
    // when its region was met, so such rows take the scan itself.
    bool otherCodes = false;
    for (int y = 0; y < height && !otherCodes; ++y) {
        const uint8_t* row = cad + imaging::pixelOffset(0, y, stride);
        if (width > 1 && isOtherCode(row[1]) && isCommonCode(row[0])) {
            convertByScan(copy, width, stride, height);
            return;
        }
        otherCodes = holdsOtherCode(row, width);
    }
    for (int y = 0; y < height; ++y)
        mapCommonCodes(copy + imaging::pixelOffset(0, y, stride), width);
    // Column 0: a vertical run of a common code that meets the same code in
    // column 1 belongs to a region the scan meets; one that does not is a
    // region of its own that stays.
    for (int y = 0; y < height;) {
        const uint8_t c = cad[imaging::pixelOffset(0, y, stride)];
        int end = y + 1;
        while (end < height && cad[imaging::pixelOffset(0, end, stride)] == c) ++end;
        if (isCommonCode(c)) {
            bool reaches = false;
            for (int r = y; r < end && width > 1; ++r)
                reaches = reaches || cad[imaging::pixelOffset(1, r, stride)] == c;
            if (reaches)
                for (int r = y; r < end; ++r)
                    copy[imaging::pixelOffset(0, r, stride)] = uint8_t(conversionOf(c, 0));
        }
        y = end;
    }
    if (!otherCodes) return;
    // Other codes in scan order, on the mapped copy: a left neighbour past
    // column 0 holds what the scan would have left there by then.
    for (int y = 0; y < height; ++y) {
        uint8_t* row = copy + imaging::pixelOffset(0, y, stride);
        for (int x = 1; x < width; ++x) {
            if (!isOtherCode(row[x])) continue;
            const int v = conversionOf(row[x], row[x - 1]);
            if (v >= 0) imaging::seedFillGray8Large(copy, width, stride, height, x, y, v);
        }
    }
}

bool isHoleRegion(int64_t n, int spanX, int spanY, int mapWidth, int mapHeight) {
    if (spanY + 1 == mapHeight || spanX + 1 == mapWidth) return false;
    if (n > kMostHoleBlocks) return false;
    const int64_t box = int64_t(spanX) * spanY;
    // The quotient of an empty box is infinite, which passes.
    return box == 0 || static_cast<float>(n) / static_cast<float>(box) >= 0.5f;
}

void markHoleBlocks(uint8_t* copy, int width, int stride, int height, uint8_t* blocks,
                    int16_t* stack) {
    const int bw = width / kBlock, bh = height / kBlock;
    if (bw < 1 || bh < 1) return;
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            int sum = 0;
            for (int y = by * kBlock; y < (by + 1) * kBlock; ++y) {
                const uint8_t* p = copy + imaging::pixelOffset(bx * kBlock, y, stride);
                for (int k = 0; k < kBlock; ++k) sum += p[k];
            }
            blocks[size_t(by) * bw + bx] = sum / (kBlock * kBlock) < 128 ? 0 : kFeature;
        }
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            if (blocks[size_t(by) * bw + bx] != 0) continue;
            imaging::RegionBounds b{};
            const int n = imaging::seedFillGray8(stack, blocks, bw, bw, bh, bx, by, kHole, &b);
            if (n < 1) continue;  // a map too large for the int16 fill stays as it is
            if (!isHoleRegion(n, b.maxX - b.minX, b.maxY - b.minY, bw, bh))
                imaging::seedFillGray8(stack, blocks, bw, bw, bh, bx, by, kOpenBackground, nullptr);
        }
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            if (blocks[size_t(by) * bw + bx] != kHole) continue;
            for (int y = by * kBlock; y < (by + 1) * kBlock; ++y) {
                uint8_t* p = copy + imaging::pixelOffset(bx * kBlock, y, stride);
                for (int k = 0; k < kBlock; ++k)
                    if (p[k] == 0) p[k] = kHole;
            }
        }
}

}  // namespace tarvik
