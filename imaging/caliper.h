// Caliper edge scans: intensity profiles resampled along short scan lines,
// a two-window step detector along each profile, and one EdgePoint per scan
// line (kMissingEdgePoint where no edge is accepted).
//
// The step detector compares the sums A and B of two adjacent windows of H
// samples sliding along the profile. polarity > 0 looks for a rise from the
// first window to the second (dark to bright along the scan), < 0 for a
// fall, 0 for either; threshold is a mean gray-level difference per sample.
// mode < 0 accepts the first place where the contrast exceeds the
// threshold, mode 0 the first step after that whose difference falls below
// the largest contrast seen, mode > 0 the place where the difference falls
// back below the threshold. The edge lies at (i + H) - 1.5 samples along the
// profile, i being the window position accepted.
//
// Supersampling by 2^shift (shift clamped to 0..5) puts samples 1/2^shift
// pixel apart and reads them bicubically; without it they are read
// bilinearly. Samples whose cell lies outside the image repeat the sample
// before them (0 at the very start), so no edge is found beyond a border.
//
// The scans return false when their arguments are rejected: a null pointer,
// an image narrower or lower than 2 pixels or with a stride shorter than its
// row, fewer than 1 scan line, or the geometry named at each scan. Otherwise
// they return true, whether or not edges were found.
#pragma once

#include <cstdint>

#include "edge_point.h"

namespace imaging {

// Rays from (centreX, centreY) across the ring from innerRadius to
// outerRadius (outward) or back, at the middles of rayCount equal parts of
// the sector from startAngleDeg to endAngleDeg (reduced to at most one turn;
// a positive angle turns +x towards +y). halfWindow is clamped to
// 1..(outer - inner) / 2. Sets all rayCount points to misses first; rejects
// outerRadius - innerRadius below 3.
bool scanRadialEdges(const uint8_t* img, int width, int stride, int height, int centreX,
                     int centreY, int outerRadius, int innerRadius, float startAngleDeg,
                     float endAngleDeg, bool outward, int polarity, int threshold, int rayCount,
                     int halfWindow, EdgePoint* points, int mode, int shift);

// lineCount parallel scan lines across a band of length 2 halfLength + 1
// and width 2 halfWidth + 1 centred on (centreX, centreY) and turned by
// angleDeg; each line runs in the direction of the angle. halfWindow is
// clamped to 1..halfLength - 1 (to 1 for a half-length of 1). Sets all
// lineCount points to misses first; rejects halfLength or halfWidth below 1.
// Note the order threshold, polarity.
bool scanBandEdges(const uint8_t* img, int width, int stride, int height, int halfLength,
                   int halfWidth, int centreX, int centreY, float angleDeg, int lineCount,
                   int halfWindow, int threshold, int polarity, EdgePoint* points, int mode,
                   int shift);

// The radial scan without supersampling, always in mode 0, and with a
// bilinear sampler clamped to the image: points outside read the nearest
// border cell with their own fractions. Rejected arguments leave the points
// untouched.
bool scanRadialEdgesBasic(const uint8_t* img, int width, int stride, int height, int centreX,
                          int centreY, int outerRadius, int innerRadius, float startAngleDeg,
                          float endAngleDeg, bool outward, int polarity, int threshold,
                          int rayCount, int halfWindow, EdgePoint* points);

}  // namespace imaging
