/*
 * Thresholds pixels in place through a 256-entry table built once per call, so the range and
 * invert are settled before the pixel loops. Bytes between width and stride are left as they were.
 */
#include "codereader/binarize_range.h"

#include <array>

#include "base/numeric.h"

namespace wenlo {

void binarizeRange(uint8_t* image, int width, int stride, int height, int low, int high,
                   bool invert, const uint8_t* mask) {
    if (image == nullptr || width < 1 || height < 1) return;
    const uint8_t inside = invert ? 0 : 255;
    const uint8_t outside = invert ? 255 : 0;
    std::array<uint8_t, 256> lookup;
    // Without invert, low 128 and high 255 send 127 to 0 and 128 to 255; low above high sends
    // every value to outside.
    for (int v = 0; v < 256; ++v) lookup[v] = (low <= v && v <= high) ? inside : outside;

    for (int y = 0; y < height; ++y) {
        uint8_t* row = image + imaging::pixelOffset(0, y, stride);
        if (mask == nullptr) {
            for (int x = 0; x < width; ++x) row[x] = lookup[row[x]];
        } else {
            const uint8_t* maskRow = mask + imaging::pixelOffset(0, y, stride);
            for (int x = 0; x < width; ++x)
                if (maskRow[x] != 0) row[x] = lookup[row[x]];
        }
    }
}

}  // namespace wenlo
