/*
 * Prepares the byte maps for the coarse registration in three independent steps: a packed binary
 * copy with one-pixel gaps closed, a four-level quantised map, and a flag map sampled from the CAD
 * planes. Quantising first writes two levels and then lets the border marking derive the two in
 * between, in place.
 */
#include "inspection/suspect_search/reduced_maps.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "base/numeric.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

constexpr uint8_t kBackground = 1, kBackgroundTouching = 80, kMaterialTouching = 168,
                  kMaterial = 255;

// Reads the rows above and below and the columns on both sides, so p must not lie on the border of
// the map.
bool anyNeighbourIs(const uint8_t* p, int stride, uint8_t v) {
    return p[stride] == v || p[-1] == v || p[1] == v || p[-stride] == v;
}

bool isPadOrLine(uint8_t c) {
    return c == kCadRectangularPad || c == kCadLine || c == kCadCircularPad;
}

}  // namespace

void markDarkBrightBorder(uint8_t* map, int width, int stride, int height) {
    if (height < 3) return;
    // Two full passes are needed: a background pixel is scanned before the material to its right
    // or below, which would not yet be 168 in a single pass. A row 255 255 1 1 inside uniform
    // columns becomes 255 168 80 1.
    for (int y = 1; y <= height - 2; ++y) {
        uint8_t* row = map + imaging::pixelOffset(0, y, stride);
        for (int x = 1; x <= width - 2; ++x)
            if (row[x] == kMaterial && anyNeighbourIs(row + x, stride, kBackground))
                row[x] = kMaterialTouching;
    }
    for (int y = 1; y <= height - 2; ++y) {
        uint8_t* row = map + imaging::pixelOffset(0, y, stride);
        for (int x = 1; x <= width - 2; ++x)
            if (row[x] == kBackground && anyNeighbourIs(row + x, stride, kMaterialTouching))
                row[x] = kBackgroundTouching;
    }
}

void makePackedImageCopy(const uint8_t* img, int width, int stride, int height, uint8_t* copy) {
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(-1);
    auto load = [](const uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    auto store = [](uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = img + imaging::pixelOffset(0, y, stride);
        uint8_t* q = copy + imaging::pixelOffset(0, y, width);
        int x = 0;
        // The comparison gives 255 where the pixel is 0, and the xor inverts it, matching the
        // scalar tail.
        for (; x + 16 <= width; x += 16)
            store(q + x, _mm_xor_si128(_mm_cmpeq_epi8(load(p + x), zero), ones));
        for (; x < width; ++x) q[x] = p[x] > 0 ? 255 : 0;
    }
    // A filled pixel has no 0 neighbour, so it cannot make another one fill,
    // and filling in place reads what the first pass left.
    for (int y = 1; y < height - 1; ++y) {
        uint8_t* q = copy + imaging::pixelOffset(0, y, width);
        int x = 1;
        // The bound leaves room for the load at x + 1, whose last byte is x + 16. At width 34
        // blocks start at 1 and 17, and the tail has nothing left.
        for (; x + 16 <= width - 1; x += 16) {
            const __m128i anyZero =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(load(q + x + width), zero),
                                          _mm_cmpeq_epi8(load(q + x - 1), zero)),
                             _mm_or_si128(_mm_cmpeq_epi8(load(q + x + 1), zero),
                                          _mm_cmpeq_epi8(load(q + x - width), zero)));
            // Set pixels stay 255; gaps with no 0 neighbour become 255.
            store(q + x, _mm_or_si128(load(q + x), _mm_xor_si128(anyZero, ones)));
        }
        for (; x < width - 1; ++x)
            if (q[x] == 0 && q[x + width] != 0 && q[x - 1] != 0 && q[x + 1] != 0 &&
                q[x - width] != 0)
                q[x] = 255;
    }
}

void quantiseMap(uint8_t* map, int width, int height) {
    const size_t n = imaging::imageBytes(width, height);
    // The cut is exact: 50 becomes 1 and 51 becomes 255. The border marking relies on seeing just
    // these two values.
    for (size_t i = 0; i < n; ++i) map[i] = map[i] < 51 ? kBackground : kMaterial;
    markDarkBrightBorder(map, width, width, height);
}

void makeFlagMap(const uint8_t* cad, const uint8_t* cadMask, const uint8_t* binaryCad, int width,
                 int stride, int height, uint8_t* flags, int mapWidth, int mapHeight) {
    std::memset(flags, 0, imaging::imageBytes(mapWidth, mapHeight));
    for (int by = 0; by < mapHeight; ++by)
        for (int bx = 0; bx < mapWidth; ++bx) {
            // Clamping keeps blocks past the edge on the last pixel: at width 100, bx = 17 would
            // sample column 102 and takes 99. The three planes share one stride.
            const ptrdiff_t at = imaging::pixelOffset(std::min(6 * bx, width - 1),
                                                      std::min(6 * by, height - 1), stride);
            uint8_t& flag = flags[size_t(by) * mapWidth + bx];
            if (binaryCad[at] == 1) flag = 255;
            // Tested last, so an unmasked pad or line wins over a hole at the same sample.
            if (isPadOrLine(cad[at]) && cadMask[at] == 0) flag = 128;
        }
}

}  // namespace tarvik
