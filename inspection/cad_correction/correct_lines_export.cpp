// Export of the CAD line correction.
#include "tarvik.h"

#include "base/guarded_call.h"
#include "inspection/cad_correction/line_correction.h"

namespace {
constexpr int kLargestSide = 32767;  // the fills hold coordinates as int16
}

void correctInvalidLines(uint8_t* cad, int width, int stride, int height) {
    imaging::guardedCall([&] {
        if (cad == nullptr || width < 4 || height < 4 || stride < width) return;
        if (width > kLargestSide || height > kLargestSide) return;
        tarvik::correctInvalidLines(cad, width, stride, height);
    });
}
