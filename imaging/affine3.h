// 3x3 matrices of doubles for affine maps of the image plane, acting on
// homogeneous points (x, y, 1). Storage is column-major: element (row r,
// column c) sits at index 3c + r, so the translation is at indices 6 and 7.
#pragma once

namespace imaging {

// m becomes the identity.
void matIdentity3(double m[9]);

// out becomes the translation by (tx, ty).
void matTranslate3(double tx, double ty, double out[9]);

// out becomes the rotation by angleRad radians (+x turns towards +y); angles
// below DBL_EPSILON in magnitude give the exact identity.
void matRotate3(double angleRad, double out[9]);

// out = a x b. Every product is formed before out is written, so out may be
// a or b: matMultiply3(t, m, m) applies t after m.
void matMultiply3(const double a[9], const double b[9], double out[9]);

// out = m x v. out must not be v.
void matApply3(double out[3], const double m[9], const double v[3]);

}  // namespace imaging
