#include "inspection/inspect/windows/skeleton_tools.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cstdlib>

#include "base/numeric.h"
#include "imaging/fitting.h"
#include "inspection/inspect/windows/geometry.h"

namespace tarvik {

namespace {

using imaging::pixelOffset;

// weightObliqueEdges: outline of the 11x11 square, and the mark of a
// weighted pixel.
constexpr int kOutlineReach = 5;
constexpr float kObliqueDegrees = 10.0f;
constexpr int kWeightedMark = 128;
constexpr double kWeightPi = 3.14159;

// pruneCentreSpurs
constexpr int64_t kSpurDistanceBound = 99999;
constexpr int64_t kSpurMaxSquaredDistance = 30 * 30;

// isSkeletonBentNear
constexpr int kBendReach = 20;
constexpr int kBendMaxPoints = 40;
constexpr int kBendMinPoints = 5;
constexpr float kBendTolerance = 2.0f;

// Offset (dx, dy) of a set pixel farthest from (x, y) on the outline of the
// 11x11 square: the largest k of (+-5, +-k) or (+-k, +-5). Equally far pixels
// give angles that differ only in the last bits, so the first one in the
// order top row, bottom row, left column, right column is taken. Returns
// false when no outline pixel is set.
bool farthestOutlinePixel(const uint8_t* img, int stride, int x, int y, int& dx, int& dy) {
    constexpr int r = kOutlineReach;
    int bestK = -1;
    auto consider = [&](int ox, int oy) {
        if (img[pixelOffset(x + ox, y + oy, stride)] == 0) return;
        const int k = std::min(std::abs(ox), std::abs(oy));
        if (k > bestK) {
            bestK = k;
            dx = ox;
            dy = oy;
        }
    };
    for (int i = -r; i <= r && bestK < r; ++i) consider(i, -r);
    for (int i = -r; i <= r && bestK < r; ++i) consider(i, r);
    for (int j = -r; j <= r && bestK < r; ++j) consider(-r, j);
    for (int j = -r; j <= r && bestK < r; ++j) consider(r, j);
    return bestK >= 0;
}

// Angle between the direction (dx, dy) and the nearest image axis, 0 to 45
// degrees.
float foldedAngle(int dx, int dy) {
    float a = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) /
                                 kWeightPi * 180.0);
    while (a < 0.0f) a += 90.0f;
    while (a > 90.0f) a -= 90.0f;
    if (a > 45.0f) a = 90.0f - a;
    return a;
}

// The set pixel nearest (x, y) by squared distance, the first in
// column-major order among equally near ones. Searches square rings outwards
// and stops once a ring cannot hold a pixel as near as the best one found.
bool nearestSetPixel(const uint8_t* img, int n, int x, int y, int& outX, int& outY) {
    const int64_t qx = x, qy = y, last = n - 1;
    const int64_t ringFirst = std::max({int64_t{0}, qx - last, -qx, qy - last, -qy});
    const int64_t ringLast = std::max({qx, last - qx, qy, last - qy});
    int64_t bestD2 = -1, bestX = 0, bestY = 0;
    auto consider = [&](int64_t px, int64_t py) {
        if (img[py * n + px] == 0) return;
        const int64_t d2 = (px - qx) * (px - qx) + (py - qy) * (py - qy);
        if (bestD2 < 0 || d2 < bestD2 ||
            (d2 == bestD2 && (px < bestX || (px == bestX && py < bestY)))) {
            bestD2 = d2;
            bestX = px;
            bestY = py;
        }
    };
    for (int64_t r = ringFirst; r <= ringLast; ++r) {
        if (bestD2 >= 0 && r * r > bestD2) break;
        const int64_t x0 = std::max(qx - r, int64_t{0}), x1 = std::min(qx + r, last);
        const int64_t y0 = std::max(qy - r, int64_t{0}), y1 = std::min(qy + r, last);
        if (qy - r >= 0)
            for (int64_t px = x0; px <= x1; ++px) consider(px, qy - r);
        if (r > 0 && qy + r <= last)
            for (int64_t px = x0; px <= x1; ++px) consider(px, qy + r);
        const int64_t yi0 = std::max(qy - r + 1, y0), yi1 = std::min(qy + r - 1, y1);
        if (r > 0 && qx - r >= 0)
            for (int64_t py = yi0; py <= yi1; ++py) consider(qx - r, py);
        if (r > 0 && qx + r <= last)
            for (int64_t py = yi0; py <= yi1; ++py) consider(qx + r, py);
    }
    if (bestD2 < 0) return false;
    outX = static_cast<int>(bestX);
    outY = static_cast<int>(bestY);
    return true;
}

// Set 8-neighbours of a pixel at least one pixel inside the plane; the last
// one found goes to (nx, ny).
int setNeighbours(const uint8_t* plane, int x, int y, int& nx, int& ny) {
    int count = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if ((dx != 0 || dy != 0) && plane[pixelOffset(x + dx, y + dy, kPlaneSide)] != 0) {
                ++count;
                nx = x + dx;
                ny = y + dy;
            }
        }
    }
    return count;
}

bool onPlaneBorder(int x, int y) {
    return x == 0 || y == 0 || x == kPlaneSide - 1 || y == kPlaneSide - 1;
}

// Erases a spur from its end point (inside the plane's outer ring) along
// pixels of exactly one remaining neighbour; stops before a junction, the end
// of an isolated piece, or the plane's border.
void eraseSpur(uint8_t* plane, int x, int y) {
    for (;;) {
        plane[pixelOffset(x, y, kPlaneSide)] = 0;
        int nx = 0, ny = 0;
        if (setNeighbours(plane, x, y, nx, ny) != 1 || onPlaneBorder(nx, ny)) return;
        x = nx;
        y = ny;
        if (setNeighbours(plane, x, y, nx, ny) != 1) return;
    }
}

void swapAxes(float* points, int count) {
    for (int i = 0; i < count; ++i) std::swap(points[2 * i], points[2 * i + 1]);
}

}  // namespace

namespace {

bool eightUnset(const uint8_t* p) {
    uint64_t eight;
    std::memcpy(&eight, p, sizeof eight);
    return eight == 0;
}

}  // namespace

void weightObliqueEdges(uint8_t* skeleton, int width, int stride, int height) {
    if (height < 1 || stride < 1) return;
    constexpr int r = kOutlineReach;
    for (int y = r; y <= height - 1 - r; ++y) {
        uint8_t* row = skeleton + pixelOffset(0, y, stride);
        for (int x = r; x <= width - 1 - r; ++x) {
            // Eight unset pixels at once: the skeleton is thin, and only set
            // pixels are ever rewritten.
            while (x + 8 <= width - r && eightUnset(row + x)) x += 8;
            if (x > width - 1 - r) break;
            const uint8_t v = row[x];
            if (v == 0) continue;
            int dx = 0, dy = 0;
            if (!farthestOutlinePixel(skeleton, stride, x, y, dx, dy)) continue;
            const float a = foldedAngle(dx, dy);
            if (!(a > kObliqueDegrees)) continue;
            const float weighted =
                std::cos(a / 180.0f * static_cast<float>(kWeightPi)) * static_cast<float>(v) +
                static_cast<float>(kWeightedMark) + 0.5f;
            int t = 0;
            if (!imaging::truncToInt(weighted, t)) continue;
            // Still non-zero for pixels visited later, which read it as set.
            row[x] = static_cast<uint8_t>(t & 0xFF);
        }
    }
    const size_t bytes = imaging::imageBytes(stride, height);
    for (size_t i = 0; i < bytes; ++i) {
        const uint8_t v = skeleton[i];
        skeleton[i] = v >= kWeightedMark ? static_cast<uint8_t>(v + 128) : v;
    }
}

float nearestHalfWidth(const uint8_t* skeleton, int n, int x, int y, int* outX, int* outY) {
    *outX = -1;
    *outY = -1;
    int px = 0, py = 0;
    if (n < 1 || !nearestSetPixel(skeleton, n, x, y, px, py)) return 0.0f;
    *outX = px;
    *outY = py;
    if (px < 1 || py < 1 || px >= n - 1 || py >= n - 1)
        return static_cast<float>(skeleton[pixelOffset(px, py, n)]);
    float sum = 0.0f;
    int count = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const uint8_t v = skeleton[pixelOffset(px + dx, py + dy, n)];
            if (v != 0) {
                sum += static_cast<float>(v);
                ++count;
            }
        }
    }
    return static_cast<float>(static_cast<double>(sum) / (static_cast<double>(count) + 0.01));
}

int walkLineFrom(const uint8_t* cadSkeleton, const uint8_t* imageSkeleton, int* x, int* y,
                 int reach) {
    if (reach < 0) return -1;
    const int64_t x0 = *x, y0 = *y, last = kPlaneSide - 1;
    const int64_t xa = std::max(x0 - reach, int64_t{0}), xb = std::min(x0 + reach, last);
    const int64_t ya = std::max(y0 - reach, int64_t{0}), yb = std::min(y0 + reach, last);
    bool found = false;
    int best = -1, bestX = *x, bestY = *y;
    for (int64_t px = xa; px <= xb; ++px) {
        for (int64_t py = ya; py <= yb; ++py) {
            if (cadSkeleton[py * kPlaneSide + px] == 0) continue;
            int ix = -1, iy = -1;
            const float h = nearestHalfWidth(imageSkeleton, kPlaneSide, static_cast<int>(px),
                                             static_cast<int>(py), &ix, &iy);
            if (found && !(h < static_cast<float>(best))) continue;
            int t = 0;
            if (!imaging::truncToInt(h, t)) continue;
            found = true;
            best = t;
            bestX = ix;
            bestY = iy;
        }
    }
    *x = bestX;
    *y = bestY;
    return found ? best : -1;
}

void pruneCentreSpurs(uint8_t* skeleton, int* endCount) {
    for (;;) {
        int ends = 0, endX = -1, endY = -1;
        int64_t bestD2 = kSpurDistanceBound;
        for (int y = 1; y <= kPlaneSide - 2; ++y) {
            const uint8_t* row = skeleton + pixelOffset(0, y, kPlaneSide);
            for (int x = 1; x <= kPlaneSide - 2; ++x) {
                int nx = 0, ny = 0;
                if (row[x] == 0 || setNeighbours(skeleton, x, y, nx, ny) != 1) continue;
                ++ends;
                const int64_t dx = x - kPlaneCentre, dy = y - kPlaneCentre;
                const int64_t d2 = dx * dx + dy * dy;
                if (d2 < bestD2) {
                    bestD2 = d2;
                    endX = x;
                    endY = y;
                }
            }
        }
        if (endX < 0 || bestD2 > kSpurMaxSquaredDistance || ends <= *endCount) return;
        eraseSpur(skeleton, endX, endY);
        if (*endCount == 0) {
            *endCount = ends - 1;
            return;
        }
    }
}

bool isSkeletonBentNear(const uint8_t* skeleton, int n, int x, int y) {
    float points[2 * kBendMaxPoints];
    int count = 0;
    const int64_t last = n - 1;
    const int64_t xa = std::max(int64_t{x} - kBendReach, int64_t{0});
    const int64_t xb = std::min(int64_t{x} + kBendReach, last);
    const int64_t ya = std::max(int64_t{y} - kBendReach, int64_t{0});
    const int64_t yb = std::min(int64_t{y} + kBendReach, last);
    for (int64_t px = xa; px <= xb && count < kBendMaxPoints; ++px) {
        for (int64_t py = ya; py <= yb && count < kBendMaxPoints; ++py) {
            if (skeleton[py * n + px] == 0) continue;
            points[2 * count] = static_cast<float>(px);
            points[2 * count + 1] = static_cast<float>(py);
            ++count;
        }
    }
    if (count < kBendMinPoints) return true;

    double k = 0.0, b = 0.0;
    imaging::fitLine(count, points, &k, &b);
    if (std::fabs(k) > 1.0) {
        swapAxes(points, count);
        imaging::fitLine(count, points, &k, &b);
    }
    const float firstX = points[0], lastX = points[2 * (count - 1)];
    const float a[2] = {firstX, static_cast<float>(k * firstX + b)};
    const float e[2] = {lastX, static_cast<float>(k * lastX + b)};
    float farthest = 0.0f;
    for (int i = 0; i < count; ++i)
        farthest = std::max(farthest, imaging::pointLineDistance(a, e, points + 2 * i));
    return farthest > kBendTolerance;
}

}  // namespace tarvik
