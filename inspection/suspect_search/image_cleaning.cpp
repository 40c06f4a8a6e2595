/*
 * Turns the image into strict 0/255 values and then removes lone pixels, both in place. Images
 * with fewer than three rows or columns get the first step alone.
 */
#include "inspection/suspect_search/image_cleaning.h"

#include <emmintrin.h>

#include <cstddef>

#include "base/numeric.h"

namespace tarvik {

void cleanInspectedImage(uint8_t* img, int width, int stride, int height) {
    if (stride < 1 || height < 1) return;
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(-1);
    auto load = [](const uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    auto store = [](uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
    const size_t bytes = imaging::imageBytes(stride, height);
    size_t i = 0;
    // The compare yields 255 for zero bytes, and the xor flips that, so non-zero bytes end up as
    // 255.
    for (; i + 16 <= bytes; i += 16)
        store(img + i, _mm_xor_si128(_mm_cmpeq_epi8(load(img + i), zero), ones));
    for (; i < bytes; ++i) img[i] = img[i] != 0 ? 255 : 0;
    // Clearing an isolated pixel changes no other pixel's test, so one pass
    // in place is enough, 16 pixels at a time.
    for (int y = 1; y < height - 1; ++y) {
        uint8_t* row = img + imaging::pixelOffset(0, y, stride);
        const uint8_t* above = row - stride;
        const uint8_t* below = row + stride;
        int x = 1;
        // Stops early enough for the read at x + 1 to stay within width: with width 20 it handles
        // columns 1..16 and leaves 17 and 18 to the loop below.
        for (; x + 16 <= width - 1; x += 16) {
            const __m128i neighbours =
                _mm_or_si128(_mm_or_si128(load(above + x), load(below + x)),
                             _mm_or_si128(load(row + x - 1), load(row + x + 1)));
            // Keep a pixel where any neighbour is set.
            store(row + x, _mm_andnot_si128(_mm_cmpeq_epi8(neighbours, zero), load(row + x)));
        }
        for (; x < width - 1; ++x) {
            // Diagonal neighbours do not count, so two pixels touching at a corner are both
            // cleared, while two side by side keep each other.
            if (row[x] != 0 && above[x] == 0 && below[x] == 0 && row[x - 1] == 0 && row[x + 1] == 0)
                row[x] = 0;
        }
    }
}

}  // namespace tarvik
