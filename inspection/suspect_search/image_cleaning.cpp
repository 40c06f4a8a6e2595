#include "inspection/suspect_search/image_cleaning.h"

#include <cstddef>

#include "imaging/numeric.h"

namespace tarvik {

void cleanInspectedImage(uint8_t* img, int width, int stride, int height) {
    if (stride < 1 || height < 1) return;
    const size_t bytes = imaging::imageBytes(stride, height);
    for (size_t i = 0; i < bytes; ++i) img[i] = img[i] != 0 ? 255 : 0;
    // Clearing an isolated pixel changes no other pixel's test, so one pass
    // in place is enough.
    for (int y = 1; y < height - 1; ++y) {
        uint8_t* row = img + imaging::pixelOffset(0, y, stride);
        const uint8_t* above = row - stride;
        const uint8_t* below = row + stride;
        for (int x = 1; x < width - 1; ++x) {
            if (row[x] != 0 && above[x] == 0 && below[x] == 0 && row[x - 1] == 0 && row[x + 1] == 0)
                row[x] = 0;
        }
    }
}

}  // namespace tarvik
