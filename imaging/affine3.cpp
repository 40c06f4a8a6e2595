/*
 * Builds and applies column-major 3x3 matrices. The translation and rotation builders start from
 * the identity and overwrite only the entries that differ.
 */
#include "imaging/affine3.h"

#include <cfloat>
#include <cmath>

namespace imaging {

void matIdentity3(double m[9]) {
    for (int i = 0; i < 9; ++i) m[i] = 0.0;
    m[0] = m[4] = m[8] = 1.0;
}

void matTranslate3(double tx, double ty, double out[9]) {
    matIdentity3(out);
    out[6] = tx;
    out[7] = ty;
}

void matRotate3(double angleRad, double out[9]) {
    matIdentity3(out);
    // Written as a negated >= so that a NaN angle also gives the identity.
    if (!(std::fabs(angleRad) >= DBL_EPSILON)) return;
    const double c = std::cos(angleRad);
    const double s = std::sin(angleRad);
    out[0] = c;
    out[1] = s;
    out[3] = -s;
    out[4] = c;
}

void matMultiply3(const double a[9], const double b[9], double out[9]) {
    double product[9];
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            product[3 * c + r] =
                a[r] * b[3 * c] + a[3 + r] * b[3 * c + 1] + a[6 + r] * b[3 * c + 2];
    for (int i = 0; i < 9; ++i) out[i] = product[i];
}

void matApply3(double out[3], const double m[9], const double v[3]) {
    // A translation by (5, 7) takes (1, 2, 1) to (6, 9, 1); with a third component of 0 it would
    // have no effect.
    for (int r = 0; r < 3; ++r) out[r] = m[r] * v[0] + m[3 + r] * v[1] + m[6 + r] * v[2];
}

}  // namespace imaging
