#include "imaging/circle_outliers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <vector>

#include "base/numeric.h"
#include "imaging/fitting.h"
#include "imaging/gaussian_smooth.h"

namespace imaging {

namespace {

constexpr int kGridCells = 30;
constexpr int kMaxTriples = 10000;
constexpr float kMinPairDistanceSquared = 25.0f;  // points closer than 5 px make no triple
constexpr float kMaxCentreNormSquared = 9e8f;     // centres beyond 30,000 px are ignored
constexpr int kMinVotes = 10;
constexpr int kMaxRefinements = 3;
constexpr float kFinalCellSize = 3.0f;

struct Centres {
    std::vector<float> x;
    std::vector<float> y;
};

float squaredDistance(const float* p, const float* q) {
    const float dx = p[0] - q[0];
    const float dy = p[1] - q[1];
    return dx * dx + dy * dy;
}

// Circumcentres of well-separated triples, at most one per pair (i, j) and at
// most kMaxTriples triples tried in all.
Centres collectCentres(const float* points, int n) {
    Centres c;
    int tried = 0;
    for (int i = 0; i < n; ++i) {
        const float* pi = points + 2 * i;
        for (int j = i + 1; j < n; ++j) {
            const float* pj = points + 2 * j;
            if (squaredDistance(pi, pj) < kMinPairDistanceSquared) continue;
            for (int l = j + 1; l < n; ++l) {
                const float* pl = points + 2 * l;
                if (squaredDistance(pi, pl) < kMinPairDistanceSquared ||
                    squaredDistance(pj, pl) < kMinPairDistanceSquared)
                    continue;
                if (++tried > kMaxTriples) return c;
                float cx, cy;
                if (circumcentre(pi[0], pi[1], pj[0], pj[1], pl[0], pl[1], &cx, &cy) &&
                    cx * cx + cy * cy < kMaxCentreNormSquared) {
                    c.x.push_back(cx);
                    c.y.push_back(cy);
                    break;
                }
            }
        }
    }
    return c;
}

// Grid cell of a coordinate: the quotient is tested against the grid before
// it becomes an index, so a NaN or infinite quotient (a cell width of 0 when
// all centres share a coordinate) simply falls outside.
bool gridCell(float offset, float cellWidth, int& cell) {
    return truncToInt(offset / cellWidth, cell) && cell >= 0 && cell < kGridCells;
}

struct Window {
    float minX, maxX, minY, maxY;
};

// Zooms the window into the cell with the most (smoothed) votes, up to three
// times. Its corner (minX, minY) is the centre estimate.
Window estimateCentre(const Centres& c) {
    Window w{c.x[0], c.x[0], c.y[0], c.y[0]};
    for (size_t i = 1; i < c.x.size(); ++i) {
        w.minX = std::min(w.minX, c.x[i]);
        w.maxX = std::max(w.maxX, c.x[i]);
        w.minY = std::min(w.minY, c.y[i]);
        w.maxY = std::max(w.maxY, c.y[i]);
    }

    float grid[kGridCells][kGridCells];  // [x cell][y cell]
    uint16_t plane[kGridCells * kGridCells];
    for (int pass = 0; pass < kMaxRefinements; ++pass) {
        const float cw = (w.maxX - w.minX) / static_cast<float>(kGridCells);
        const float ch = (w.maxY - w.minY) / static_cast<float>(kGridCells);

        std::fill(&grid[0][0], &grid[0][0] + kGridCells * kGridCells, 0.0f);
        int votes = 0;
        for (size_t i = 0; i < c.x.size(); ++i) {
            int ix, iy;
            if (gridCell(c.x[i] - w.minX, cw, ix) && gridCell(c.y[i] - w.minY, ch, iy)) {
                grid[ix][iy] += 1.0f;
                ++votes;
            }
        }
        if (votes < kMinVotes) break;

        float largest = 0.0f;
        for (int ix = 0; ix < kGridCells; ++ix)
            for (int iy = 0; iy < kGridCells; ++iy) largest = std::max(largest, grid[ix][iy]);
        for (int ix = 0; ix < kGridCells; ++ix) {
            for (int iy = 0; iy < kGridCells; ++iy) {
                const float value = grid[ix][iy] / largest;
                int level = 0;
                truncToInt(static_cast<double>(value) * 65535.0, level);
                plane[iy * kGridCells + ix] = static_cast<uint16_t>(level);
            }
        }
        gaussianSmoothGray16(plane, kGridCells, kGridCells * 2, kGridCells, 2.0f);

        int bx = 0, by = 0;
        uint16_t best = 0;
        for (int row = 0; row < kGridCells; ++row) {
            for (int col = 0; col < kGridCells; ++col) {
                if (plane[row * kGridCells + col] > best) {
                    best = plane[row * kGridCells + col];
                    bx = col;
                    by = row;
                }
            }
        }
        w.minX += static_cast<float>(bx) * cw;
        w.maxX = w.minX + cw;
        w.minY += static_cast<float>(by) * ch;
        w.maxY = w.minY + ch;
        if (cw < kFinalCellSize && ch < kFinalCellSize) break;
    }
    return w;
}

// Marks the limit points whose distance from (centreX, centreY) deviates most
// from the median distance with (-1, -1). Equal keys are nudged upwards a
// bounded number of times, so among equals the later entry goes later.
void markWorst(float* points, int n, int limit, float centreX, float centreY) {
    std::map<float, int> byDistance;
    const double distanceNudge = 0.1 / n;
    for (int i = 0; i < n; ++i) {
        const float dx = points[2 * i] - centreX;
        const float dy = points[2 * i + 1] - centreY;
        float d = sqrtf(dx * dx + dy * dy);
        for (int t = 0; t < n && byDistance.count(d) != 0; ++t)
            d = static_cast<float>(d + distanceNudge);
        byDistance[d] = i;
    }
    // A map shortened by replaced keys takes its last entry as the median.
    const size_t medianPos = std::min(static_cast<size_t>(n / 2), byDistance.size() - 1);
    const float median = std::next(byDistance.begin(), static_cast<ptrdiff_t>(medianPos))->first;

    std::map<float, int> byScore;
    for (const auto& [d, index] : byDistance) {
        float s = 65535.0f - std::fabs(d - median);
        for (int t = 0; t < 10 && byScore.count(s) != 0; ++t) s = static_cast<float>(s + 0.1);
        byScore[s] = index;
    }
    int removed = 0;
    for (auto it = byScore.begin(); it != byScore.end() && removed < limit; ++it, ++removed) {
        points[2 * it->second] = -1.0f;
        points[2 * it->second + 1] = -1.0f;
    }
}

// Drops every point with a negative coordinate, filling each hole with the
// last point; returns the new count.
int compact(float* points, int count) {
    int i = 0;
    while (i < count) {
        if (points[2 * i] < 0.0f || points[2 * i + 1] < 0.0f) {
            points[2 * i] = points[2 * (count - 1)];
            points[2 * i + 1] = points[2 * (count - 1) + 1];
            --count;
        } else {
            ++i;
        }
    }
    return count;
}

// Steps 2 onwards, once the caller's own early exits have passed.
int rejectAfterLimit(float* points, int n, int limit) {
    const Centres centres = collectCentres(points, n);
    if (!centres.x.empty()) {
        const Window w = estimateCentre(centres);
        markWorst(points, n, limit, w.minX, w.minY);
    }
    return compact(points, n);
}

int removalLimit(int n, int k) { return std::min(n / 2, k); }

}  // namespace

void rejectCircleOutliers(float* points, int* count, int k) {
    const int n = *count;
    if (n < 5) return;
    const int limit = removalLimit(n, k);
    if (limit < 1) return;
    *count = rejectAfterLimit(points, n, limit);
}

void rejectCircleOutliersBasic(float* points, int* countOut, int k, int count) {
    const int limit = removalLimit(count, k);
    if (limit < 1) return;
    *countOut = rejectAfterLimit(points, count, limit);
}

}  // namespace imaging
