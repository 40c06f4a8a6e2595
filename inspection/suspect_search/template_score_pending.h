// TEMPORARY: the toolkit's template match score is being built elsewhere;
// this stand-in follows the same rules until it lands, then goes.
#pragma once

#include <cstdint>

namespace tarvik {

float matchTemplateScorePending(const uint8_t* img, int width, int stride, int height,
                                const uint8_t* tpl, int tplWidth, int tplStride, int tplHeight,
                                int centreX, int centreY, int step, const uint8_t* mask,
                                bool skipOutside, bool useMsd);

}  // namespace tarvik
