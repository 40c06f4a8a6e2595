/*
 * Clears border bands and peels one pixel layer off shapes, both directly in the caller's buffer.
 * The two edits share no state. Both return without touching anything on a null image or an
 * impossible size.
 */
#include "inspection/inspect/windows/window_edits.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#include "base/numeric.h"
#include "imaging/byte_lanes.h"

namespace tarvik {

void clearWindowBorder(uint8_t* window, int n, int bandX, int bandY) {
    if (window == nullptr || n < 1) return;
    // A band wider than the window is cut to n, so the memsets stay inside it: n = 120 with bandY
    // = 200 clears all 120 rows, twice.
    const int by = bandY < n ? bandY : n;
    const int bx = bandX < n ? bandX : n;
    if (by > 0) {
        std::memset(window, 0, imaging::imageBytes(n, by));
        std::memset(window + imaging::pixelOffset(0, n - by, n), 0, imaging::imageBytes(n, by));
    }
    if (bx > 0) {
        for (int y = 0; y < n; ++y) {
            uint8_t* row = window + imaging::pixelOffset(0, y, n);
            std::memset(row, 0, size_t(bx));
            std::memset(row + (n - bx), 0, size_t(bx));
        }
    }
}

void erodeOnePixel(uint8_t* image, int width, int stride, int height) {
    if (image == nullptr || width < 1 || height < 1 || stride < width) return;
    constexpr uint8_t kMark = 1;
    // A mark is not 0, so marking a pixel changes no later pixel's test: the
    // tests can be made 16 pixels at a time on the row as it stands.
    const __m128i mark = _mm_set1_epi8(char(kMark));
    for (int y = 1; y < height - 1; ++y) {
        uint8_t* row = image + imaging::pixelOffset(0, y, stride);
        int x = 1;
        // The bound keeps the last column out of the 16-byte store. At width 120 the blocks start
        // at 1, 17 and so on up to 97, and the scalar loop finishes columns 113 to 118.
        for (; x + 17 <= width; x += 16) {
            const __m128i marked = imaging::boundaryBytes16(row + x, stride);
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(row + x),
                _mm_or_si128(_mm_and_si128(marked, mark), _mm_andnot_si128(marked, v)));
        }
        for (; x < width - 1; ++x)
            if (imaging::isBoundaryPixel(row + x, stride)) row[x] = kMark;
    }
    const size_t bytes = imaging::imageBytes(stride, height);
    for (size_t i = 0; i < bytes; ++i) image[i] = image[i] == kMark ? 0 : image[i];
}

}  // namespace tarvik
