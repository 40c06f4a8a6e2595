// How well edge points follow a circle or a straight line: the mean
// distance, in pixels, of the points from the fitted shape after the worst
// points have been dropped.
//
// Points are float (x, y) pairs; a point whose x or y lies below -2^31 (such
// as the no-point marker, both at -FLT_MAX) is missing and skipped. Both
// functions work on a copy; the caller's array is only read. The fit is
// repeated after dropping the farthest point while that point lies more than
// 3 pixels off, at most min(valid - 5, maxRemovals) times.
//
// FLT_MAX means that there is no answer: fewer than 5 valid points, fewer
// than count / 3, a count below 1, no circle through the points (all
// collinear or coincident), or a mean that is not finite.
#pragma once

namespace imaging {

// Mean | distance from the centre - radius | of the kept points.
float circleFitResidual(const float* points, int count, int maxRemovals);

// Mean distance of the kept points from the fitted line. The line is fitted
// in the frame (x, y) or (y, x) in which it is the flatter.
float lineFitResidual(const float* points, int count, int maxRemovals);

}  // namespace imaging
