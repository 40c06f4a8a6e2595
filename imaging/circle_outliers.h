// Removal of the points that lie worst against a robust estimate of a circle,
// before a least-squares circle fit. The centre is estimated by voting the
// circumcentres of well-separated point triples into a grid and zooming into
// the winning cell; points are then ranked by how far their distance from
// that centre lies from the median distance.
#pragma once

namespace imaging {

// Removes up to k of the count points (float x, y pairs, changed in place)
// whose distances from the estimated centre lie farthest from the median
// distance, together with every point that has a negative coordinate, and
// lowers count accordingly. At most count / 2 points are ranked out. Fewer
// than 5 points, or nothing to remove (k < 1), leave points and count as they
// were. Survivors are kept at the front; the last points fill the holes.
void rejectCircleOutliers(float* points, int* count, int k);

// The same with the count passed by value and the new count written to
// countOut. There is no lower limit on count; when nothing is to be removed
// (min(count / 2, k) < 1) countOut is not written, so the caller sets it to
// count beforehand.
void rejectCircleOutliersBasic(float* points, int* countOut, int k, int count);

}  // namespace imaging
