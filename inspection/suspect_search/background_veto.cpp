#include "inspection/suspect_search/background_veto.h"

#include <algorithm>

#include "base/numeric.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

// The sampled coordinates c - V, c - V + 2, ... <= c + V that lie in
// 0 .. size - 1, as first and last.
struct SampleSpan {
    int64_t first, last;
};
SampleSpan sampleSpan(int c, int64_t v, int size) {
    int64_t first = c - v;
    if (first < 0) first += (-first + 1) / 2 * 2;  // the first in-image one of the same parity
    return {first, std::min<int64_t>(c + v, int64_t(size) - 1)};
}

}  // namespace

bool isVetoedByBackground(const uint8_t* cad, int cadWidth, int cadStride, int cadHeight, int cadX,
                          int cadY, int vetoHalfSize, bool vetoOnPadBackground) {
    if (vetoHalfSize < 0) return false;
    const SampleSpan rows = sampleSpan(cadY, vetoHalfSize, cadHeight);
    const SampleSpan cols = sampleSpan(cadX, vetoHalfSize, cadWidth);
    for (int64_t y = rows.first; y <= rows.last; y += 2) {
        const uint8_t* row = cad + imaging::pixelOffset(0, int(y), cadStride);
        for (int64_t x = cols.first; x <= cols.last; x += 2) {
            const uint8_t c = row[x];
            if (c == kCadBackground || (vetoOnPadBackground && c == kCadPadBackground)) return true;
        }
    }
    return false;
}

}  // namespace tarvik
