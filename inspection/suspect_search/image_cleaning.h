// Cleaning of the inspected image before the search: every non-zero byte of
// the stride x height bytes (row padding included) becomes 255, then every
// pixel off the border rows and columns that is set while its four
// 4-neighbours are all 0 is cleared.
#pragma once

#include <cstdint>

namespace tarvik {

void cleanInspectedImage(uint8_t* img, int width, int stride, int height);

}  // namespace tarvik
