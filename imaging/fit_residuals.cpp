#include "fit_residuals.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "fitting.h"

namespace imaging {

namespace {

constexpr double kMissingBelow = -2147483648.0;
constexpr float kMaxKeptResidual = 3.0f;

// The valid points of the caller's array, in their order.
std::vector<float> validPoints(const float* points, int count) {
    std::vector<float> valid;
    valid.reserve(2 * size_t(count));
    for (int i = 0; i < count; ++i) {
        const float x = points[2 * i], y = points[2 * i + 1];
        if (double(x) < kMissingBelow || double(y) < kMissingBelow) continue;
        valid.push_back(x);
        valid.push_back(y);
    }
    return valid;
}

// The shared frame: Shape fits itself to the first m points of the scratch
// array (returning false when no shape exists) and gives each point's
// residual. The worst point goes while it lies more than 3 pixels off.
template <typename Shape>
float meanResidual(const float* points, int count, int maxRemovals, Shape& shape) {
    if (points == nullptr || count < 1) return FLT_MAX;
    std::vector<float> scratch = validPoints(points, count);
    int m = int(scratch.size() / 2);
    if (m < count / 3 || m < 5) return FLT_MAX;
    if (!shape.fit(scratch.data(), m)) return FLT_MAX;

    const int passes = m > 5 ? std::min(m - 5, maxRemovals) : 0;
    for (int pass = 0; pass < passes; ++pass) {
        float worst = 0.0f;
        int worstIndex = 0;
        for (int i = 0; i < m; ++i) {
            const float r = shape.residual(&scratch[2 * size_t(i)]);
            if (r > worst) {
                worst = r;
                worstIndex = i;
            }
        }
        if (!(worst > kMaxKeptResidual)) break;
        scratch.erase(scratch.begin() + 2 * worstIndex, scratch.begin() + 2 * worstIndex + 2);
        --m;
        if (!shape.fit(scratch.data(), m)) return FLT_MAX;
    }

    float sum = 0.0f;
    for (int i = 0; i < m; ++i) sum += shape.residual(&scratch[2 * size_t(i)]);
    const float mean = sum / float(m);
    return std::isfinite(mean) ? mean : FLT_MAX;
}

struct CircleShape {
    float cx = 0.0f, cy = 0.0f, r = 0.0f;

    bool fit(float* points, int m) {
        fitCircle(points, m, &cx, &cy, &r);
        // fitCircle reports collinear or coincident points as radius 0.
        return std::isfinite(cx) && std::isfinite(cy) && std::isfinite(r) && r > 0.0f;
    }
    float residual(const float* p) const {
        const float dy = cy - p[1], dx = cx - p[0];
        return std::fabs(sqrtf(dy * dy + dx * dx) - r);
    }
};

// The line is measured from the points A and B on it above the first and the
// last point of the scratch array, in the frame of the fit.
struct LineShape {
    float a[2] = {}, b[2] = {};

    bool fit(float* points, int count) {
        double k, intercept;
        fitLine(count, points, &k, &intercept);
        if (std::fabs(k) > 1.0) {
            // Fit again in the frame in which the line is the flatter.
            for (int i = 0; i < count; ++i) std::swap(points[2 * i], points[2 * i + 1]);
            fitLine(count, points, &k, &intercept);
        }
        const float x0 = points[0], xn = points[2 * (count - 1)];
        a[0] = x0;
        a[1] = float(double(x0) * k + intercept);
        b[0] = xn;
        b[1] = float(double(xn) * k + intercept);
        return true;
    }
    float residual(const float* p) const { return pointLineDistance(a, b, p); }
};

}  // namespace

float circleFitResidual(const float* points, int count, int maxRemovals) {
    CircleShape circle;
    return meanResidual(points, count, maxRemovals, circle);
}

float lineFitResidual(const float* points, int count, int maxRemovals) {
    LineShape line;
    return meanResidual(points, count, maxRemovals, line);
}

}  // namespace imaging
