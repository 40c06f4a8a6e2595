/*
 * Each selected pixel p becomes 255 - p in place, row by row, so a second call with the same mask
 * restores the image; bytes between width and stride are left alone.
 */
#include "invert_gray.h"

#include "base/numeric.h"

namespace imaging {

void invertGray(uint8_t* img, int width, int stride, int height, const uint8_t* mask) {
    if (img == nullptr || width < 1 || height < 1 || stride < width) return;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = img + pixelOffset(0, y, stride);
        if (mask == nullptr) {
            for (int x = 0; x < width; ++x) row[x] = uint8_t(255 - row[x]);
        } else {
            const uint8_t* m = mask + pixelOffset(0, y, stride);
            for (int x = 0; x < width; ++x) row[x] = m[x] != 0 ? uint8_t(255 - row[x]) : row[x];
        }
    }
}

}  // namespace imaging
