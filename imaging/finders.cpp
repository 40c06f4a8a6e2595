#include "imaging/finders.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "base/numeric.h"
#include "imaging/circle_outliers.h"
#include "imaging/fitting.h"

namespace imaging {

namespace {

constexpr float kMaxLineDistance = 3.0f;

bool usableOnLine(const EdgePoint& p) { return !isMissingEdgePoint(p); }
bool usableOnCircle(const EdgePoint& p) { return p.x >= 0.0f && p.y >= 0.0f; }

void setMisses(EdgePoint* points, int from, int to) {
    for (int i = from; i < to; ++i) points[i] = kMissingEdgePoint;
}

// A group of consecutive scan lines with a miss becomes all misses, so that
// only stretches of unbroken edge take part in the fit.
void screenGroups(EdgePoint* points, int count, int groupSize) {
    const int g = std::max(groupSize, 1);
    if (g == 1) return;
    for (int start = 0; start < count;) {
        const int end = start + std::min(g, count - start);
        if (std::any_of(points + start, points + end, isMissingEdgePoint))
            setMisses(points, start, end);
        start = end;
    }
}

// Copies the usable points, in scan order, into work (x, y pairs); returns
// their number.
template <typename Usable>
int compactInto(const EdgePoint* points, int count, Usable usable, std::vector<float>& work) {
    work.assign(2 * static_cast<size_t>(count), 0.0f);
    int n = 0;
    for (int i = 0; i < count; ++i) {
        if (!usable(points[i])) continue;
        work[2 * n] = points[i].x;
        work[2 * n + 1] = points[i].y;
        ++n;
    }
    return n;
}

void writeBack(EdgePoint* points, int count, const std::vector<float>& work, int n) {
    for (int i = 0; i < n; ++i) points[i] = EdgePoint{work[2 * i], work[2 * i + 1]};
    setMisses(points, n, count);
}

// A fifth of n, truncated.
int fifthOf(int n) {
    int v = 0;
    truncToInt(static_cast<double>(n) * 0.2, v);
    return v;
}

// Fits a circle to the n points and writes it only when it is a usable one:
// finite, with a radius above 0.
bool fitCircleInto(float* work, int n, float circle[3]) {
    float cx, cy, r;
    fitCircle(work, n, &cx, &cy, &r);
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r) || r == 0.0f) return false;
    circle[0] = cx;
    circle[1] = cy;
    circle[2] = r;
    return true;
}

void swapAxes(float* work, int n) {
    for (int i = 0; i < n; ++i) std::swap(work[2 * i], work[2 * i + 1]);
}

bool allCoincide(const float* work, int n) {
    for (int i = 1; i < n; ++i)
        if (work[2 * i] != work[0] || work[2 * i + 1] != work[1]) return false;
    return true;
}

// A line fit that keeps the line flatter than 45 degrees by working, when
// needed, in a frame with x and y exchanged.
struct FlatLineFit {
    float* work;
    int n;
    bool swapped = false;
    double k = 0.0, b = 0.0;

    void fit() { fitLine(n, work, &k, &b); }

    void fitFlat() {
        fit();
        if (std::fabs(k) > 1.0) {
            swapped = !swapped;
            swapAxes(work, n);
            fit();
        }
    }

    float at(float x) const { return static_cast<float>(k * x + b); }

    // Index of the point farthest from the line through the fitted points
    // above the first and the last point; the first of equals wins.
    int farthest(float& distance) const {
        const float p1[2] = {work[0], at(work[0])};
        const float p2[2] = {work[2 * (n - 1)], at(work[2 * (n - 1)])};
        int worst = 0;
        distance = pointLineDistance(p1, p2, work);
        for (int i = 1; i < n; ++i) {
            const float d = pointLineDistance(p1, p2, work + 2 * i);
            if (d > distance) {
                distance = d;
                worst = i;
            }
        }
        return worst;
    }

    void remove(int i) {
        std::copy(work + 2 * (i + 1), work + 2 * n, work + 2 * i);
        --n;
    }
};

}  // namespace

bool findLine(const uint8_t* img, int width, int stride, int height, int halfLength, int halfWidth,
              int centreX, int centreY, float angleDeg, int lineCount, int halfWindow,
              int groupSize, int threshold, int polarity, float* x1, float* y1, float* x2,
              float* y2, EdgePoint* points, int mode, int shift) {
    if (lineCount < 1) return false;
    setMisses(points, 0, lineCount);
    scanBandEdges(img, width, stride, height, halfLength, halfWidth, centreX, centreY, angleDeg,
                  lineCount, halfWindow, threshold, polarity, points, mode, shift);
    screenGroups(points, lineCount, groupSize);
    std::vector<float> work;
    const int n = compactInto(points, lineCount, usableOnLine, work);
    writeBack(points, lineCount, work, n);
    if (n < 2) return false;

    const float firstX = work[0], firstY = work[1];
    const float lastX = work[2 * (n - 1)], lastY = work[2 * (n - 1) + 1];

    FlatLineFit line{work.data(), n};
    line.fitFlat();
    if (n > 3) {
        const int passes = std::max(fifthOf(n), 1);
        for (int pass = 0; pass < passes; ++pass) {
            float distance;
            const int worst = line.farthest(distance);
            if (distance <= kMaxLineDistance) break;
            line.remove(worst);
            line.fitFlat();
        }
    }
    // Coincident points define no line; the fit would give the vertical
    // stand-in slope and a segment far off the points.
    if (allCoincide(work.data(), line.n)) return false;

    const double a = line.swapped ? firstY : firstX;
    const double c = line.swapped ? lastY : lastX;
    const float along1 = static_cast<float>(a), across1 = static_cast<float>(line.k * a + line.b);
    const float along2 = static_cast<float>(c), across2 = static_cast<float>(line.k * c + line.b);
    if (line.swapped) {
        *x1 = across1;
        *y1 = along1;
        *x2 = across2;
        *y2 = along2;
    } else {
        *x1 = along1;
        *y1 = across1;
        *x2 = along2;
        *y2 = across2;
    }
    return true;
}

bool findCircle(const uint8_t* img, int width, int stride, int height, int centreX, int centreY,
                int outerRadius, int innerRadius, float startAngleDeg, float endAngleDeg,
                bool outward, int polarity, int threshold, int rayCount, int halfWindow,
                int groupSize, float circle[3], EdgePoint* points, int mode, int shift) {
    if (rayCount < 3) return false;
    const bool scanned = scanRadialEdges(img, width, stride, height, centreX, centreY, outerRadius,
                                         innerRadius, startAngleDeg, endAngleDeg, outward, polarity,
                                         threshold, rayCount, halfWindow, points, mode, shift);
    screenGroups(points, rayCount, groupSize);
    std::vector<float> work;
    int m = compactInto(points, rayCount, usableOnCircle, work);
    writeBack(points, rayCount, work, m);

    rejectCircleOutliers(work.data(), &m, fifthOf(m));
    if (m < 3) return false;
    if (!fitCircleInto(work.data(), m, circle)) return false;
    return scanned;
}

bool findCircleBasic(const uint8_t* img, int width, int stride, int height, int centreX,
                     int centreY, int outerRadius, int innerRadius, float startAngleDeg,
                     float endAngleDeg, bool outward, int polarity, int threshold, int rayCount,
                     int halfWindow, int /*groupSize*/, float circle[3], EdgePoint* points) {
    if (rayCount < 1) return false;
    // A rejected scan leaves the points as they were: nothing of this call
    // to compact.
    if (!scanRadialEdgesBasic(img, width, stride, height, centreX, centreY, outerRadius,
                              innerRadius, startAngleDeg, endAngleDeg, outward, polarity, threshold,
                              rayCount, halfWindow, points))
        return false;
    std::vector<float> work;
    int m = compactInto(points, rayCount, usableOnCircle, work);
    if (m >= 5) {
        int survivors = m;
        rejectCircleOutliersBasic(work.data(), &survivors, fifthOf(m), m);
        m = survivors;
    }
    if (m < 3) return false;
    return fitCircleInto(work.data(), m, circle);
}

}  // namespace imaging
