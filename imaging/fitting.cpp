/*
 * Fits circles and lines to point arrays by least squares and supplies the plane geometry that
 * goes with them. Both fits first gather means, then sums over centred coordinates, and solve a
 * small linear system in double precision. They use the caller's array as working space, shifting
 * or exchanging its coordinates and undoing that before the normal return, so the array must be
 * writable and not shared during a call. Point-to-line distance is built from the rotation and the
 * intersection routine.
 */
#include "imaging/fitting.h"

#include <cfloat>
#include <cmath>

namespace imaging {

namespace {

// Its own inverse: a second call restores the array exactly, which fitLine relies on.
void swapAxes(float* points, int count) {
    for (int i = 0; i < count; ++i) {
        const float x = points[2 * i];
        points[2 * i] = points[2 * i + 1];
        points[2 * i + 1] = x;
    }
}

}  // namespace

void fitCircle(float* points, int count, float* centreX, float* centreY, float* radius) {
    if (count < 3) {
        *centreX = 0.0f;
        *centreY = 0.0f;
        *radius = 0.0f;
        return;
    }

    float sumX = 0.0f, sumY = 0.0f;
    for (int i = 0; i < count; ++i) {
        sumX += points[2 * i];
        sumY += points[2 * i + 1];
    }
    // The means are rounded to float, so the centred sums su and sv need not be exactly zero; the
    // formulas below therefore keep their terms.
    const float mx = sumX / static_cast<float>(count);
    const float my = sumY / static_cast<float>(count);

    // Centre the points in place: the products below stay small, so forming
    // them in single precision loses little.
    double su = 0.0, sv = 0.0, suu = 0.0, svv = 0.0, suv = 0.0;
    double suuu = 0.0, svvv = 0.0, suvv = 0.0, suuv = 0.0;
    for (int i = 0; i < count; ++i) {
        const float u = points[2 * i] - mx;
        const float v = points[2 * i + 1] - my;
        points[2 * i] = u;
        points[2 * i + 1] = v;
        const float uu = u * u;
        const float vv = v * v;
        su += u;
        sv += v;
        suu += uu;
        svv += vv;
        suv += u * v;
        suuu += uu * u;
        svvv += vv * v;
        suvv += (u * v) * v;
        suuv += uu * v;
    }

    // Normal equations of u*u + v*v + a*u + b*v + c = 0, with c eliminated and everything scaled
    // by n. The centre is then (-a/2, -b/2) relative to the mean.
    const double n = count;
    const double kuu = n * suu - su * su;
    const double kuv = n * suv - su * sv;
    const double kvv = n * svv - sv * sv;
    const double ru = n * suvv + n * suuu - (suu + svv) * su;
    const double rv = n * suuv + n * svvv - (suu + svv) * sv;
    const double denominator = kvv * kuu - kuv * kuv;

    if (denominator == 0.0) {
        // Collinear or coincident points: no circle.
        *centreX = 0.0f;
        *centreY = 0.0f;
        *radius = 0.0f;
    } else {
        const double a = (rv * kuv - kvv * ru) / denominator;
        // This divisor is the negated denominator, so the zero test above covers it too.
        const double b = (rv * kuu - ru * kuv) / (kuv * kuv - kvv * kuu);
        const double c = -(b * sv + a * su + suu + svv) / n;
        *centreX = static_cast<float>(static_cast<double>(mx) - 0.5 * a);
        *centreY = static_cast<float>(static_cast<double>(my) - 0.5 * b);
        *radius = static_cast<float>(0.5 * std::sqrt(a * a + b * b - 4.0 * c));
    }

    for (int i = 0; i < count; ++i) {
        points[2 * i] += mx;
        points[2 * i + 1] += my;
    }
}

void fitLine(int count, float* points, double* k, double* b) {
    if (count < 2) {
        *k = 0.0;
        *b = 0.0;
        return;
    }

    const double n = count;
    double sumX = 0.0, sumY = 0.0;
    for (int i = 0; i < count; ++i) {
        sumX += points[2 * i];
        sumY += points[2 * i + 1];
    }
    double mx = sumX / n;
    double my = sumY / n;
    // Means in the caller's frame, kept because mx and my are exchanged for a steep line while the
    // final intercept needs the originals.
    const float meanXf = static_cast<float>(mx);
    const float meanYf = static_cast<float>(my);

    double sxx = 0.0, syy = 0.0;
    for (int i = 0; i < count; ++i) {
        const double dx = points[2 * i] - mx;
        const double dy = points[2 * i + 1] - my;
        sxx += dx * dx;
        syy += dy * dy;
    }

    // A steep line is fitted as x over y, where its slope is small.
    const bool swapped = syy > sxx;
    if (swapped) {
        const float oldMeanX = static_cast<float>(mx);
        mx = my;
        my = oldMeanX;
        swapAxes(points, count);
    }

    double sxy = 0.0;
    sxx = 0.0;
    for (int i = 0; i < count; ++i) {
        const double dx = points[2 * i] - mx;
        const double dy = points[2 * i + 1] - my;
        sxy += dx * dy;
        sxx += dx * dx;
    }

    double slope, intercept;
    // The x axis of this frame has the larger spread, so a spread near zero here means that the
    // points practically coincide, not that the line is vertical.
    if (std::fabs(sxx) < FLT_EPSILON) {
        slope = kVerticalSlope;
        intercept = 0.0;
    } else {
        slope = sxy / sxx;
        intercept = my - slope * mx;
    }

    if (swapped) {
        // Back to y over x: a slope of 0.25 becomes 4. Below 2^-23 the reciprocal would exceed
        // kVerticalSlope or divide by zero, so points (2, 0) and (2, 4) give 8388608.
        slope = std::fabs(slope) < FLT_EPSILON ? kVerticalSlope : 1.0 / slope;
        swapAxes(points, count);
        intercept = static_cast<double>(meanYf) - slope * static_cast<double>(meanXf);
    }
    *k = slope;
    *b = intercept;
}

float pointLineDistance(const float a[2], const float b[2], const float p[2]) {
    double nx = b[0] - a[0];
    double ny = b[1] - a[1];
    // The normal leads from p to a second point q on the perpendicular. With a = (0, 0), b = (4,
    // 0), p = (1, 3), q is (1, 7), the foot (1, 0) and the distance 3.
    rotateVector(&nx, &ny, 90.0);
    const float q[2] = {static_cast<float>(p[0] + nx), static_cast<float>(p[1] + ny)};

    float foot[2] = {0.0f, 0.0f};
    if (!intersectLines(a, b, p, q, foot)) return FLT_MAX;
    const float dx = p[0] - foot[0];
    const float dy = p[1] - foot[1];
    return sqrtf(dx * dx + dy * dy);
}

bool intersectLines(const float a1[2], const float a2[2], const float b1[2], const float b2[2],
                    float out[2]) {
    // Each line as A*x + B*y + C = 0, solved by Cramer's rule. The lines are unbounded, so the
    // intersection may lie outside both point pairs.
    const float A1 = a1[1] - a2[1];
    const float B1 = a2[0] - a1[0];
    const float C1 = a1[0] * a2[1] - a2[0] * a1[1];
    const float A2 = b1[1] - b2[1];
    const float B2 = b2[0] - b1[0];
    const float C2 = b1[0] * b2[1] - b2[0] * b1[1];

    // Grows with the lengths of both point pairs as well as their angle, so very short pairs also
    // count as parallel.
    const float det = B2 * A1 - A2 * B1;
    if (std::fabs(det) < FLT_EPSILON) return false;
    out[0] = (C2 * B1 - B2 * C1) / det;
    out[1] = (A2 * C1 - C2 * A1) / det;
    return true;
}

void rotateVector(double* x, double* y, double angleDeg) {
    if (std::fabs(angleDeg) <= static_cast<double>(FLT_EPSILON)) return;
    const double r = angleDeg / 180.0 * 3.141592653589793;
    const double s = std::sin(r);
    const double c = std::cos(r);
    // Both results need both old coordinates, so they are saved before the first write.
    const double oldX = *x;
    const double oldY = *y;
    *x = c * oldX - s * oldY;
    *y = c * oldY + s * oldX;
}

bool circumcentre(float x1, float y1, float x2, float y2, float x3, float y3, float* centreX,
                  float* centreY) {
    // Subtracting the circle equations pairwise leaves two linear equations for the centre. Points
    // (0, 0), (2, 0), (0, 2) give p = q = -2, det = -4 and centre (1, 1).
    const float p = ((x1 * x1 - x2 * x2) + (y1 * y1 - y2 * y2)) * 0.5f;
    const float q = ((x1 * x1 - x3 * x3) + (y1 * y1 - y3 * y3)) * 0.5f;
    const float det = (x1 - x3) * (y1 - y2) - (y1 - y3) * (x1 - x2);
    if (std::fabs(det) < FLT_EPSILON) return false;
    *centreX = ((y1 - y2) * q - (y1 - y3) * p) / det;
    *centreY = ((x1 - x3) * p - (x1 - x2) * q) / det;
    return true;
}

}  // namespace imaging
