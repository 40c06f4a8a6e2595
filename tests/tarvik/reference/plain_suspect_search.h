// A plain implementation of the suspected-flaw search stages, written for
// clarity and kept as the reference the library's optimised stages must
// match bit for bit: same records, registration, grid and changed buffers.
#pragma once

#include "inspection/suspect_search/stages.h"

namespace reference {

void preparePlain(tarvik::SuspectSearch& search);
void registerPlain(tarvik::SuspectSearch& search);
bool edgePassesPlain(tarvik::SuspectSearch& search);

// The library's mask shrink with the plain stages above.
inline constexpr tarvik::SuspectSearchStages kPlainStages{&tarvik::shrinkImageMask, &preparePlain,
                                                          &registerPlain, &edgePassesPlain};

// The plain pieces the optimised ones are compared with one by one.
void binaryCadCopyPlain(const uint8_t* cad, uint8_t* copy, int width, int stride, int height);
double cubedDifferencePlain(const uint8_t* img, const uint8_t* mask, int w, int stride, int h,
                            const uint8_t* tpl, int tw, int tstride, int th, int cx, int cy,
                            bool* fewSamples);
double quadrantsPlain(const uint8_t* img, int w, int stride, int h, const uint8_t* tpl,
                      const uint8_t* tmask, int tmaskStride, int tw, int tstride, int th, int cx,
                      int cy);
double maskedTemplatePlain(const uint8_t* img, const uint8_t* flag, int w, int stride, int h,
                           const uint8_t* tpl, const uint8_t* tmask, int tw, int tstride, int th,
                           int cx, int cy);
void cleanImagePlain(uint8_t* img, int width, int stride, int height);
bool specialZonesPlain(const uint8_t* cad, uint8_t* cadMask, int width, int stride, int height,
                       int radius);
float patchAgreementPlain(const uint8_t* a, int strideA, int heightA, int xa, int ya,
                          const uint8_t* b, int strideB, int heightB, int xb, int yb);

}  // namespace reference
