// The score functions of the registration. Each places a template of tw x th
// pixels centred at (cx, cy) of an image: its top-left lies at
// (cx - tw / 2, cy - th / 2), and template sample (j, i) faces the image
// pixel at that corner plus (j, i). A template that is not strictly inside
// the image (corner negative, or corner + size reaching the width or height)
// scores 0.0. Scores are 1 for a perfect match; they are sums of powers of
// the differences, not correlations.
#pragma once

#include <cstdint>

namespace tarvik {

// Coarse score over every second row and column: a sample is left out where
// the template mask is set unless the flag (the image's geometry) is 128; a
// difference counts as (d / 320)^8, or as d / 320 with a one-pixel shift
// tolerated where the flag is 255. The sum is divided by tw x th.
double scoreMaskedTemplate(const uint8_t* img, const uint8_t* flag, int w, int stride, int h,
                           const uint8_t* tpl, const uint8_t* tmask, int tw, int tstride, int th,
                           int cx, int cy);

// The same with a softened mask: the template mask blurred with radius
// tw / 10 weighs each term by (255 - M) / 255, and only fully masked samples
// are left out.
double scoreWeightedTemplate(const uint8_t* img, const uint8_t* flag, int w, int stride, int h,
                             const uint8_t* tpl, const uint8_t* tmask, int tw, int tstride, int th,
                             int cx, int cy);

// Full-scale score over every fifth row and column of the unmasked template
// samples, by quadrant: each quadrant scores 1 - mean |a - t|^3 / 255^3, the
// four are ordered best first with quadrants of fewer than 10 non-zero
// samples moved behind, and weighed 0.6, 0.3, 0.07, 0.03.
double scoreQuadrants(const uint8_t* img, int w, int stride, int h, const uint8_t* tpl,
                      const uint8_t* tmask, int tmaskStride, int tw, int tstride, int th, int cx,
                      int cy);

// Tile score over every fifth row and column where the image's mask is 0:
// 1 - mean |a - t|^3 / 255^3, the count starting at 1. *fewSamples tells
// whether fewer than 9 samples were taken.
double scoreCubedDifference(const uint8_t* img, const uint8_t* mask, int w, int stride, int h,
                            const uint8_t* tpl, int tw, int tstride, int th, int cx, int cy,
                            bool* fewSamples);

}  // namespace tarvik
