#include "inspection/inspect/windows/point_lists.h"

#include <cmath>
#include <cstddef>

namespace tarvik {

namespace {

// Truncation toward zero gives 0 or more exactly when the value lies above
// -1; comparing avoids converting -FLT_MAX or NaN (which is never valid).
inline bool truncatesToNonNegative(float v) { return v > -1.0f; }

inline bool isPresent(float x, float y) { return x >= 0.0f && y >= 0.0f; }

}  // namespace

int countValidPoints(const float* points, int n) {
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const float x = points[2 * ptrdiff_t(i)], y = points[2 * ptrdiff_t(i) + 1];
        if (truncatesToNonNegative(x) && truncatesToNonNegative(y)) ++count;
    }
    return count;
}

int longestValidRun(float* points, int n, int* runStart) {
    if (n < 1) return 0;
    points[2 * ptrdiff_t(n - 1)] = -1.0f;
    points[2 * ptrdiff_t(n - 1) + 1] = -1.0f;
    int best = 0, length = 0, start = 0;
    for (int i = 0; i < n; ++i) {
        if (isPresent(points[2 * ptrdiff_t(i)], points[2 * ptrdiff_t(i) + 1])) {
            if (length++ == 0) start = i;
            continue;
        }
        if (length > best) {
            best = length;
            *runStart = start;
        }
        length = 0;
    }
    return best;
}

float meanCircleDeviation(const float circle[3], const float* points, int n) {
    if (n < 1) return 0.0f;
    const float cx = circle[0], cy = circle[1], r = circle[2];
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float x = points[2 * ptrdiff_t(i)], y = points[2 * ptrdiff_t(i) + 1];
        if (!isPresent(x, y)) continue;
        const float dx = cx - x, dy = cy - y;
        sum += std::fabs(std::sqrt(dx * dx + dy * dy) - r);
    }
    return sum / static_cast<float>(n);
}

}  // namespace tarvik
