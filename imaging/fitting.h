// Small numerical routines on points of the image plane: least-squares circle
// and line fits, point-to-line distance, line intersection, vector rotation
// and the circle through three points. Point arrays hold float (x, y) pairs,
// x first. Angles are in degrees; a positive angle turns +x towards +y.
#pragma once

namespace imaging {

// Slope that stands in for a vertical (or steeper than 2^23) line.
inline constexpr double kVerticalSlope = 8388608.0;

// Algebraic least-squares circle through count points. Fewer than three
// points, or points that leave the system singular (all collinear or
// coincident), give centre (0, 0) and radius 0. The points are centred in
// place during the call and put back before it returns; the restored values
// may differ from the input in the last bit.
void fitCircle(float* points, int count, float* centreX, float* centreY, float* radius);

// Least-squares line y = k*x + b through count points; fewer than two give
// k = b = 0, a vertical line gives k = kVerticalSlope. Steep point sets are
// fitted on swapped axes, so the points are exchanged in place and back.
void fitLine(int count, float* points, double* k, double* b);

// Distance of p from the line through a and b; FLT_MAX when a and b are too
// close together to define a line.
float pointLineDistance(const float a[2], const float b[2], const float p[2]);

// Intersection of the line through a1, a2 with the line through b1, b2.
// Returns false and leaves out alone when the lines are (nearly) parallel.
bool intersectLines(const float a1[2], const float a2[2], const float b1[2], const float b2[2],
                    float out[2]);

// Turns (x, y) in place by angleDeg degrees; angles within FLT_EPSILON of 0
// leave it unchanged.
void rotateVector(double* x, double* y, double angleDeg);

// Centre of the circle through three points. Returns false and writes
// nothing when the points are collinear or coincide.
bool circumcentre(float x1, float y1, float x2, float y2, float x3, float y3, float* centreX,
                  float* centreY);

}  // namespace imaging
