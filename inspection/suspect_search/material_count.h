// The material count that decides whether a search is worth running: the
// unmasked set pixels (img != 0, imgMask == 0) inside the margin band, and
// those of the whole image, which the registration reads.
#pragma once

#include <cstdint>

namespace tarvik {

struct MaterialCount {
    bool enough = false;  // more than 30 pixels inside the margin band
    int64_t inside = 0;   // rows and columns margin .. size - margin - 1
    int64_t whole = 0;    // the whole image; counted only when enough
};

MaterialCount countUnmaskedMaterial(const uint8_t* img, const uint8_t* imgMask, int width,
                                    int stride, int height, int margin);

}  // namespace tarvik
