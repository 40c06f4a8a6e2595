// Tests of 16 pixels at a time (SSE2, so on any x86-64 processor), for scans
// that pass over stretches of 16 where nothing is to be done. Each gives
// 0xFF in the bytes that pass and 0 in the others; byteBits16 turns that
// into bit k for byte k.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace imaging {

inline __m128i bytesEqual16(const uint8_t* p, uint8_t value) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                          _mm_set1_epi8(static_cast<char>(value)));
}

inline __m128i bytesZero16(const uint8_t* p) { return bytesEqual16(p, 0); }

inline unsigned byteBits16(__m128i passed) { return unsigned(_mm_movemask_epi8(passed)); }

// A boundary pixel: set, with an unset 4-neighbour (rows `stride` apart).
inline bool isBoundaryPixel(const uint8_t* p, ptrdiff_t stride) {
    return *p != 0 && (p[stride] == 0 || p[-1] == 0 || p[1] == 0 || p[-stride] == 0);
}

// isBoundaryPixel of the 16 pixels from p; reads p - 1 to p + 16 and the
// 16 pixels above and below.
inline __m128i boundaryBytes16(const uint8_t* p, ptrdiff_t stride) {
    const __m128i open = _mm_or_si128(_mm_or_si128(bytesZero16(p + stride), bytesZero16(p - 1)),
                                      _mm_or_si128(bytesZero16(p + 1), bytesZero16(p - stride)));
    return _mm_andnot_si128(bytesZero16(p), open);
}

}  // namespace imaging
