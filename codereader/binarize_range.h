// Two-level threshold of a gray image in place by a closed value range.
#pragma once

#include <cstdint>

namespace wenlo {

// Pixels whose value lies in low..high become 255 and the others 0 (the
// other way round with invert). With a mask (same layout as the image, stride
// included) only pixels whose mask byte is not 0 change.
void binarizeRange(uint8_t* image, int width, int stride, int height, int low, int high,
                   bool invert, const uint8_t* mask);

}  // namespace wenlo
