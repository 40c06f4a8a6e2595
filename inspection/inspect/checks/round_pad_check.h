// The round-pad measurement: a circular pad is fitted with a circle in the
// CAD window and, with its holes filled, in the image window, so that the
// classifier can compare the two radii.
#pragma once

#include <cstdint>

namespace tarvik {

// On 120x120 windows (stride 120): fits the CAD pad around (x, y) on the
// rays of a 20-ray outward scan (material to background, outer radius
// radius x 1.5), writing the scan's points to `points` (20 float pairs).
// Returns false when no CAD circle is established: the scan or the fit fails,
// fewer than 16 points are valid, or their circle residual is 1.0 or more.
// Otherwise writes cadCentre (truncated) and cadRadius, scans the image pad
// with its enclosed holes filled from cadCentre out to cadRadius x 1.5 into
// the same points and, when that fit succeeds, writes imgCentre and
// imgRadius (otherwise they keep their values); returns true.
bool checkRoundPad(const uint8_t* cadWin, const uint8_t* imgWin, int radius, int cadCentre[2],
                   int imgCentre[2], float* cadRadius, float* imgRadius, float* points, int x,
                   int y);

}  // namespace tarvik
