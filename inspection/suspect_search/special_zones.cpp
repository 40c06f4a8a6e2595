#include "inspection/suspect_search/special_zones.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "base/numeric.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

// Whether a row holds an unmasked non-zero pixel, 16 at a time.
bool holdsUnmaskedMaterial(const uint8_t* codes, const uint8_t* mask, int width) {
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + x));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + x));
        // Unmasked material: mask 0 and code not 0.
        if (_mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi8(c, zero), _mm_cmpeq_epi8(m, zero))) !=
            0)
            return true;
    }
    for (; x < width; ++x)
        if (mask[x] == 0 && codes[x] != kCadEmpty) return true;
    return false;
}

}  // namespace

bool maskSpecialZonesAndFindMaterial(const uint8_t* cad, uint8_t* cadMask, int width, int stride,
                                     int height, int radius) {
    bool found = false;
    for (int y = 0; y < height; ++y) {
        const uint8_t* codes = cad + imaging::pixelOffset(0, y, stride);
        uint8_t* mask = cadMask + imaging::pixelOffset(0, y, stride);
        // A row without a special zone has its mask final by the time it is
        // tested: squares of later rows reach it only afterwards.
        if (width < 1 || !std::memchr(codes, kCadSpecialZone, size_t(width))) {
            if (!found && width > 0) found = holdsUnmaskedMaterial(codes, mask, width);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            if (codes[x] == kCadSpecialZone && mask[x] == 0) {
                const int x0 = std::max(x - radius, 0), x1 = std::min(x + radius, width - 1);
                const int y0 = std::max(y - radius, 0), y1 = std::min(y + radius, height - 1);
                for (int py = y0; py <= y1; ++py)
                    std::memset(cadMask + imaging::pixelOffset(x0, py, stride), 255,
                                static_cast<size_t>(x1 - x0 + 1));
            }
            if (mask[x] == 0 && codes[x] != kCadEmpty) found = true;
        }
    }
    return found;
}

}  // namespace tarvik
