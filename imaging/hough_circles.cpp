#include "hough_circles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base/numeric.h"
#include "canny_edges.h"

namespace imaging {

namespace {

// A vote count as an integer; counts beyond the int range saturate.
int votesToInt(float v) {
    int out = 0;
    return truncToInt(v, out) ? out : (v > 0.0f ? INT32_MAX : 0);
}

size_t checkedProduct(size_t a, size_t b) {
    if (b != 0 && a > SIZE_MAX / b) throw std::bad_alloc();
    return a * b;
}

// The voting ring of one radius: r cos(theta) and r sin(theta) for every
// angle the counter visits. The counter a advances by the angle step
// (truncated); it moves on by at least one, and stops at 360 or at a step
// that is not a number, so every ring is finite.
struct Ring {
    std::vector<float> dx, dy;
};

Ring votingRing(float r, float minAngleStepDeg) {
    const float arc = std::atan(1.0f / r);
    const double arcDeg = static_cast<double>(arc) / 3.14159 * 180.0;
    const float step = static_cast<float>(std::max(arcDeg, static_cast<double>(minAngleStepDeg)));
    Ring ring;
    for (int a = 0; a < 360;) {
        const float degrees = static_cast<float>(a) * minAngleStepDeg;
        const float theta = static_cast<float>(static_cast<double>(degrees) / 180.0 * 3.1415926);
        ring.dx.push_back(r * std::cos(theta));
        ring.dy.push_back(r * std::sin(theta));
        const float next = static_cast<float>(a) + step;
        if (!(next < 360.0f)) break;
        int advanced = 0;
        a = truncToInt(next, advanced) && advanced > a ? advanced : a + 1;
    }
    return ring;
}

// One plane of votes. An edge pixel (x, y) votes for the centres (x - r cos,
// y - r sin); each centre, in grid units, spreads 2 - fx - fy over its cell
// and fx, fy over the right and lower neighbours. Pixels vote in row order
// and each pixel's angles in order, so every cell sums its votes in the same
// order as a pixel-by-pixel, radius-by-radius walk would.
void votePlane(float* plane, const std::vector<int32_t>& edgePixels, const Ring& ring,
               int64_t gridW, int64_t gridH, int cell) {
    const double cellSize = cell;
    const double limitX = static_cast<double>(gridW - 1);
    const double limitY = static_cast<double>(gridH - 1);
    const size_t votes = ring.dx.size();
    for (size_t e = 0; e < edgePixels.size(); e += 2) {
        const float x = static_cast<float>(edgePixels[e]);
        const float y = static_cast<float>(edgePixels[e + 1]);
        for (size_t k = 0; k < votes; ++k) {
            const float gx =
                static_cast<float>((static_cast<double>(x - ring.dx[k]) + 0.5) / cellSize);
            const float gy =
                static_cast<float>((static_cast<double>(y - ring.dy[k]) + 0.5) / cellSize);
            if (!(gx >= 0.0f && gx < limitX && gy >= 0.0f && gy < limitY)) continue;
            int ix = 0, iy = 0;
            truncToInt(gx, ix);
            truncToInt(gy, iy);
            const float fx = gx - static_cast<float>(ix);
            const float fy = gy - static_cast<float>(iy);
            float* c = plane + static_cast<size_t>(iy) * static_cast<size_t>(gridW) +
                       static_cast<size_t>(ix);
            c[0] += 2.0f - fx - fy;
            c[1] += fx;
            c[gridW] += fy;
        }
    }
}

// The last voting plane (1..nR - 2) whose radius rMin + p * rStep is at most
// `reach` in magnitude, or -1 when there is none; rStep is not 0.
int64_t lastReachablePlane(int rMin, int rStep, int64_t nR, double reach) {
    const double bound = rStep > 0 ? (reach - rMin) / rStep : (-reach - rMin) / rStep;
    if (nR < 3 || !(bound >= 1.0)) return -1;
    if (bound >= static_cast<double>(nR - 2)) return nR - 2;
    return static_cast<int64_t>(bound);
}

// The accumulator of a search: gridW x gridH cells per radius plane, nR
// radii in the range, and the planes that are allocated.
struct VoteGrid {
    int64_t gridW = 0, gridH = 0;
    int64_t nR = 0;
    int64_t keptPlanes = 0;
    double reach = 0.0;  // no vote lands farther than this from the pixel that casts it
};

// False when the number of radii is not a number: the search does not run.
bool voteGridFor(int width, int height, int rMax, int rMin, int rStep, int cell, int minVotes,
                 VoteGrid& grid) {
    cell = std::max(cell, 1);
    grid.gridW = int64_t{width} / cell + 1;
    grid.gridH = int64_t{height} / cell + 1;
    const float radiusSpan = static_cast<float>(static_cast<int64_t>(rMax) - rMin);
    int steps = 0;
    if (!truncToInt(radiusSpan / static_cast<float>(rStep), steps)) return false;
    grid.nR = int64_t(steps) + 1;
    const int64_t planes = std::max<int64_t>(grid.nR, 0);

    // A vote lands exactly |r| from the edge pixel that casts it, and only
    // votes on the grid count, so radii beyond the grid's diagonal place none.
    // They are not voted, and with minVotes >= 1 their planes, which stay all
    // zero and can hold neither a peak nor a circle, are not kept: a host's
    // huge radius range then costs nothing beyond the image.
    grid.reach = std::hypot(double(grid.gridW) * cell, double(grid.gridH) * cell) + 1.0;
    grid.keptPlanes =
        minVotes >= 1 ? std::min(planes, lastReachablePlane(rMin, rStep, grid.nR, grid.reach) + 2)
                      : planes;
    return true;
}

uint64_t saturatingProduct(uint64_t a, uint64_t b) {
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

}  // namespace

std::vector<CircleVote> readCirclePeaks(const float* acc, int64_t gridW, int64_t gridH,
                                        int64_t planes, int rMin, int rStep, int cell, int minVotes,
                                        int maxCircles, float mergeDistance) {
    std::vector<CircleVote> found;
    if (maxCircles < 1) return found;
    const float threshold = static_cast<float>(minVotes);
    const float merge2 = mergeDistance * mergeDistance;
    size_t i = 0;
    for (int64_t p = 0; p < planes; ++p) {
        const float radius = static_cast<float>(rMin + p * rStep);
        for (int64_t cy = 0; cy < gridH; ++cy)
            for (int64_t cx = 0; cx < gridW; ++cx, ++i) {
                const float v = acc[i];
                if (!(v >= threshold)) continue;
                const float x = static_cast<float>(cx * cell);
                const float y = static_cast<float>(cy * cell);
                CircleVote* near = nullptr;
                for (CircleVote& c : found) {
                    int64_t dx = 0, dy = 0;
                    if (!truncToInt64(c.x - x, dx) || !truncToInt64(c.y - y, dy)) continue;
                    const double d2 = double(dx) * double(dx) + double(dy) * double(dy);
                    if (static_cast<float>(d2) < merge2) {
                        near = &c;
                        break;
                    }
                }
                if (near != nullptr) {
                    near->x = static_cast<float>(static_cast<double>(x + near->x) * 0.5);
                    near->y = static_cast<float>(static_cast<double>(y + near->y) * 0.5);
                    near->radius =
                        static_cast<float>(static_cast<double>(radius + near->radius) * 0.5);
                    near->votes = votesToInt(std::max(static_cast<float>(near->votes), v));
                } else {
                    found.push_back({votesToInt(v), x, y, radius});
                    if (found.size() >= static_cast<size_t>(maxCircles)) return found;
                }
            }
    }
    return found;
}

void thinEdgeRuns(uint8_t* edges, int width, int height) {
    if (edges == nullptr || width < 1 || height < 1) return;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = edges + pixelOffset(0, y, width);
        for (int x = 0; x < width - 1;) {
            if (row[x] == 0) {
                ++x;
                continue;
            }
            int e = x;
            while (e + 1 < width && row[e + 1] != 0) ++e;
            if (e > x) {
                const uint8_t value = row[x];
                std::memset(row + x, 0, static_cast<size_t>(e - x + 1));
                row[x + (e - x) / 2] = value;
            }
            x = e + 1;
        }
    }
    // Vertical runs, all columns at once, row by row: start[x] is the first
    // row of the run column x is in, or -1. Columns are independent, so this
    // is the column-by-column scan in another order.
    std::vector<int> start(static_cast<size_t>(width), -1);
    auto closeRun = [&](int x, int last) {
        const int first = start[x];
        start[x] = -1;
        if (last == first) return;
        const uint8_t value = edges[pixelOffset(x, first, width)];
        for (int y = first; y <= last; ++y) edges[pixelOffset(x, y, width)] = 0;
        edges[pixelOffset(x, first + (last - first) / 2, width)] = value;
    };
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = edges + pixelOffset(0, y, width);
        for (int x = 0; x < width; ++x) {
            if (row[x] != 0) {
                if (start[x] < 0 && y < height - 1) start[x] = y;
            } else if (start[x] >= 0) {
                closeRun(x, y - 1);
            }
        }
    }
    for (int x = 0; x < width; ++x)
        if (start[x] >= 0) closeRun(x, height - 1);
}

void houghCircles(std::vector<CircleVote>& out, const uint8_t* img, int width, int stride,
                  int height, int edgeHigh, int rMax, int rMin, int rStep, float minAngleStepDeg,
                  int cell, int minVotes, int maxCircles, float mergeDistance, int* maxVote) {
    if (img == nullptr || maxVote == nullptr || width < 1 || height < 1 || stride < width) return;
    VoteGrid grid;
    if (!voteGridFor(width, height, rMax, rMin, rStep, cell, minVotes, grid)) return;
    cell = std::max(cell, 1);
    const int64_t gridW = grid.gridW, gridH = grid.gridH, nR = grid.nR;
    const int64_t keptPlanes = grid.keptPlanes;
    const double reach = grid.reach;

    const size_t planeCells = checkedProduct(size_t(gridW), size_t(gridH));
    std::vector<float> acc(checkedProduct(planeCells, size_t(keptPlanes)), 0.0f);

    if (nR >= 3) {
        const size_t n = imageBytes(width, height);
        std::vector<uint8_t> packed(n), edges(n);
        for (int y = 0; y < height; ++y)
            std::memcpy(packed.data() + pixelOffset(0, y, width), img + pixelOffset(0, y, stride),
                        size_t(width));
        detectEdgesCanny(kCanny2x2, packed.data(), edges.data(), width, height, 0, edgeHigh,
                         nullptr);
        thinEdgeRuns(edges.data(), width, height);
        std::vector<int32_t> edgePixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (edges[pixelOffset(x, y, width)] != 0) {
                    edgePixels.push_back(x);
                    edgePixels.push_back(y);
                }
        for (int64_t p = 1; p + 1 < nR && p < keptPlanes; ++p) {
            const float r = static_cast<float>(rMin + p * rStep);
            if (std::fabs(r) > reach) continue;
            votePlane(acc.data() + size_t(p) * planeCells, edgePixels,
                      votingRing(r, minAngleStepDeg), gridW, gridH, cell);
        }
    }

    int peak = 0;
    for (const float v : acc)
        if (v > static_cast<float>(peak)) peak = votesToInt(v);

    std::vector<CircleVote> found = readCirclePeaks(acc.data(), gridW, gridH, keptPlanes, rMin, rStep,
                                                    cell, minVotes, maxCircles, mergeDistance);
    *maxVote = peak;
    out = std::move(found);
}

uint64_t houghVoteBytes(int width, int height, int rMax, int rMin, int rStep, int cell,
                        int minVotes) {
    VoteGrid grid;
    if (width < 1 || height < 1 ||
        !voteGridFor(width, height, rMax, rMin, rStep, cell, minVotes, grid))
        return 0;
    const uint64_t planeCells = saturatingProduct(uint64_t(grid.gridW), uint64_t(grid.gridH));
    return saturatingProduct(saturatingProduct(planeCells, uint64_t(grid.keptPlanes)),
                             sizeof(float));
}

}  // namespace imaging
