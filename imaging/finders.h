// Caliper finders: a line segment fitted to the edges found across a rotated
// band, and circles fitted to the edges found along the rays of a ring. Each
// runs its edge scan, screens and compacts the points, drops the worst of
// them and fits the shape. Outputs are written only when the finder returns
// true; on false the segment or circle keeps its previous contents.
#pragma once

#include <cstdint>

#include "imaging/caliper.h"

namespace imaging {

// Fits a segment to the edges of scanBandEdges (same scan arguments; note
// threshold before polarity). Scan lines are screened in groups of
// max(groupSize, 1): a group with a miss becomes all misses. The usable
// points are written back to the front of `points` (lineCount entries),
// misses after them. Up to a fifth of the points lying more than 3 px off
// the line are dropped one by one. The segment runs between the projections
// of the first and last usable points onto the fitted line. Returns false
// with fewer than two usable points or when the points left for the fit all
// coincide (they define no line).
bool findLine(const uint8_t* img, int width, int stride, int height, int halfLength, int halfWidth,
              int centreX, int centreY, float angleDeg, int lineCount, int halfWindow,
              int groupSize, int threshold, int polarity, float* x1, float* y1, float* x2,
              float* y2, EdgePoint* points, int mode, int shift);

// Fits circle = {centre x, centre y, radius} to the edges of scanRadialEdges
// (same scan arguments; polarity before threshold), with the group screening
// and write-back of findLine; only points with x >= 0 and y >= 0 are usable.
// A fifth of the usable points are rejected as outliers before the fit.
// Returns false, writing nothing, with rayCount below 3, fewer than 3
// surviving points, or a fit that is not finite or has radius 0; otherwise
// the scan's result.
bool findCircle(const uint8_t* img, int width, int stride, int height, int centreX, int centreY,
                int outerRadius, int innerRadius, float startAngleDeg, float endAngleDeg,
                bool outward, int polarity, int threshold, int rayCount, int halfWindow,
                int groupSize, float circle[3], EdgePoint* points, int mode, int shift);

// The same on scanRadialEdgesBasic, without group screening (groupSize has
// no effect) and without write-back: `points` holds one entry per ray as the
// scan wrote it. Outliers are rejected only from 5 usable points on. Returns
// false at once when the scan rejects its arguments.
bool findCircleBasic(const uint8_t* img, int width, int stride, int height, int centreX,
                     int centreY, int outerRadius, int innerRadius, float startAngleDeg,
                     float endAngleDeg, bool outward, int polarity, int threshold, int rayCount,
                     int halfWindow, int groupSize, float circle[3], EdgePoint* points);

}  // namespace imaging
