#include "inspection/suspect_search/patch_agreement.h"

#include <emmintrin.h>

#include "base/numeric.h"

namespace tarvik {

// Rows 0 and 14 hold columns 3..11, rows 1 and 13 columns 2..12, rows 2 and
// 12 columns 1..13, the nine rows between all 15.
const uint8_t discMask15[kPatchSide][kPatchSide] = {
    {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0}, {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0},
    {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0},
    {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0},
};

namespace {

bool patchRowsInside(int y, int height) { return y >= 0 && int64_t(y) + kPatchSide < height; }

}  // namespace

float measurePatchAgreement(const uint8_t* a, int strideA, int heightA, int xa, int ya,
                            const uint8_t* b, int strideB, int heightB, int xb, int yb) {
    if (!patchRowsInside(ya, heightA) || !patchRowsInside(yb, heightB)) return 1.0f;
    // Rows of 16 bytes: the 16th lies past the patch but inside the image
    // buffer (at worst the first pixel of the next row, which exists since
    // the patch ends above the last row), and the disc leaves it out.
    static const struct DiscRows {
        alignas(16) uint8_t ones[kPatchSide][16];
        DiscRows() {
            for (int i = 0; i < kPatchSide; ++i)
                for (int j = 0; j < 16; ++j) ones[i][j] = j < kPatchSide ? discMask15[i][j] : 0;
        }
    } disc;
    __m128i equal = _mm_setzero_si128();
    for (int i = 0; i < kPatchSide; ++i) {
        const __m128i va = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(a + imaging::pixelOffset(xa, ya + i, strideA)));
        const __m128i vb = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(b + imaging::pixelOffset(xb, yb + i, strideB)));
        const __m128i cells = _mm_load_si128(reinterpret_cast<const __m128i*>(disc.ones[i]));
        equal = _mm_add_epi8(equal, _mm_and_si128(_mm_cmpeq_epi8(va, vb), cells));
    }
    const __m128i sums = _mm_sad_epu8(equal, _mm_setzero_si128());
    const int n = _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    return static_cast<float>(n) / static_cast<float>(kDiscCells);
}

bool isPatchEmpty15(const uint8_t* img, int stride, int height, int x, int y) {
    if (!patchRowsInside(y, height)) return false;
    for (int i = 0; i < kPatchSide; ++i) {
        const uint8_t* p = img + imaging::pixelOffset(x, y + i, stride);
        for (int j = 0; j < kPatchSide; ++j)
            if (p[j] != 0) return false;
    }
    return true;
}

}  // namespace tarvik
