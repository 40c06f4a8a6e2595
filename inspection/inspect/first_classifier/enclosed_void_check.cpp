#include "inspection/inspect/first_classifier/enclosed_void_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>

#include "base/numeric.h"
#include "imaging/seed_fill.h"
#include "inspection/inspect/windows/geometry.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

using imaging::RegionBounds;

constexpr int kSide = kPlaneSide;
constexpr size_t kPixels = kPlaneBytes;

// The central square whose regions and CAD edges are examined.
constexpr int kCentralFirst = 60;
constexpr int kCentralLast = 180;

constexpr size_t kEdgeListCapacity = 240;

// Region marks in the work plane.
constexpr uint8_t kEqual = 0;
constexpr uint8_t kDiffering = 255;
constexpr uint8_t kExamined = 128;
constexpr uint8_t kOpen = 127;
constexpr uint8_t kEnclosed = 63;
constexpr uint8_t kLargest = 64;

// How far the normal-line scans reach to either side of the void's centre.
constexpr int kScanReach = 240;

struct Point {
    int x = 0, y = 0;
};

size_t at(int x, int y) { return static_cast<size_t>(imaging::pixelOffset(x, y, kSide)); }
bool inside(int x, int y) { return x >= 0 && x < kSide && y >= 0 && y < kSide; }

int fill(int16_t* stack, uint8_t* work, Point seed, int value, RegionBounds* box) {
    return imaging::seedFillGray8(stack, work, kSide, kSide, kSide, seed.x, seed.y, value, box);
}

// A set CAD pixel with a background 4-neighbour; neighbours outside the plane
// are not looked at.
bool isCadEdge(const uint8_t* cad, int x, int y) {
    if (cad[at(x, y)] == 0) return false;
    for (int k = 0; k < 4; ++k) {
        const int nx = x + imaging::fourNeighbourOffsets[2 * k];
        const int ny = y + imaging::fourNeighbourOffsets[2 * k + 1];
        if (inside(nx, ny) && cad[at(nx, ny)] == 0) return true;
    }
    return false;
}

// Whether the region being examined (marked kExamined, box b) is closed in by
// image material: no pixel of its box grown by one (kept to 1..239) lies
// outside it, beside it and on image background. Only 4-neighbours inside
// the plane count, so a box at the last column or row never reads past it.
bool isEnclosed(const uint8_t* work, const uint8_t* img, const RegionBounds& b) {
    const int x0 = std::max(1, b.minX - 1), x1 = std::min(kSide - 1, b.maxX + 1);
    const int y0 = std::max(1, b.minY - 1), y1 = std::min(kSide - 1, b.maxY + 1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const size_t i = at(x, y);
            if (work[i] == kExamined || img[i] != 0) continue;
            for (int k = 0; k < 4; ++k) {
                const int nx = x + imaging::fourNeighbourOffsets[2 * k];
                const int ny = y + imaging::fourNeighbourOffsets[2 * k + 1];
                if (inside(nx, ny) && work[at(nx, ny)] == kExamined) return false;
            }
        }
    }
    return true;
}

struct EdgeList {
    std::array<Point, kEdgeListCapacity> points;
    size_t count = 0;

    void add(Point p) {
        if (count < points.size()) points[count++] = p;
    }
};

// What the region scan leaves: the CAD edge pixels of the central square and
// the largest enclosed region (count 0 when there is none).
struct RegionScan {
    EdgeList edges;
    int largestCount = 0;
    Point centre;  // of the largest region's own box
    RegionBounds largestBox{};
};

void scanRegions(int16_t* stack, uint8_t* work, const uint8_t* cad, const uint8_t* img,
                 RegionScan& scan) {
    Point largestSeed;
    for (int y = kCentralFirst; y <= kCentralLast; ++y) {
        for (int x = kCentralFirst; x <= kCentralLast; ++x) {
            if (isCadEdge(cad, x, y)) scan.edges.add({x, y});
            if (work[at(x, y)] != kDiffering) continue;

            const Point seed{x, y};
            RegionBounds b{};
            const int n = fill(stack, work, seed, kExamined, &b);
            if (!isEnclosed(work, img, b)) {
                fill(stack, work, seed, kOpen, nullptr);
                continue;
            }
            fill(stack, work, seed, kEnclosed, nullptr);
            if (n <= scan.largestCount) continue;
            if (scan.largestCount > 0) fill(stack, work, largestSeed, kEnclosed, nullptr);
            scan.largestCount = n;
            scan.centre = {(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2};
            scan.largestBox = b;
            fill(stack, work, seed, kLargest, nullptr);
            largestSeed = seed;
        }
    }
}

// The listed edge point nearest p; the first of equally near ones.
Point nearestEdgePoint(const EdgeList& edges, Point p) {
    Point best = edges.points[0];
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < edges.count; ++i) {
        const Point e = edges.points[i];
        const int64_t dx = e.x - p.x, dy = e.y - p.y;
        const int64_t d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = e;
        }
    }
    return best;
}

// Direction of the CAD edge at e, in degrees: towards the first edge pixel of
// the last column within 3 pixels that has one (rows top to bottom).
float edgeAngle(const uint8_t* cad, Point e) {
    Point far = e;
    for (int x = e.x - 3; x <= e.x + 3; ++x) {
        for (int y = e.y - 3; y <= e.y + 3; ++y) {
            if (inside(x, y) && isCadEdge(cad, x, y)) {
                far = {x, y};
                break;
            }
        }
    }
    return static_cast<float>(
        std::atan2(static_cast<double>(far.y - e.y), static_cast<double>(far.x - e.x)) / 3.14 *
        180.0);
}

// Spread of the largest region along the normal of an edge at angle a:
// (largest t) - (smallest t) + 1; without a region the start values give
// a large negative spread.
float voidExtent(const uint8_t* work, const RegionScan& scan, float a) {
    const float r = a / 180.0f * 3.14f;
    const float s = std::sin(r), c = std::cos(r);
    float largest = -2147483648.0f, smallest = 2147483648.0f;
    if (scan.largestCount > 0) {
        const RegionBounds& b = scan.largestBox;
        for (int y = b.minY; y <= b.maxY; ++y) {
            for (int x = b.minX; x <= b.maxX; ++x) {
                if (work[at(x, y)] != kLargest) continue;
                const float t = static_cast<float>(-(x - scan.centre.x)) * s +
                                static_cast<float>(y - scan.centre.y) * c;
                largest = std::max(largest, t);
                smallest = std::min(smallest, t);
            }
        }
    }
    return largest - smallest + 1.0f;
}

// The line through a centre along a normal angle n (-90..90 degrees), walked
// one pixel per step along the axis it runs closer to.
struct NormalLine {
    Point centre;
    bool stepsInX = false;
    double slope = 0;

    NormalLine(Point c, float n) : centre(c) {
        stepsInX = std::fabs(n) < 45.0f;
        const float b = stepsInX ? n : n > 0 ? 90.0f - n : -n - 90.0f;
        slope = std::tan(b / 180.0 * 3.14);
    }

    // Point k of the line; false when it cannot be placed.
    bool point(int k, Point& p) const {
        int offset = 0;
        if (!imaging::truncToInt(k * slope, offset)) return false;
        p = stepsInX ? Point{centre.x + k, centre.y + offset}
                     : Point{centre.x + offset, centre.y + k};
        return true;
    }

    // The first set pixel of plane from k = from towards k = 0 (inclusive),
    // (0, 0) when there is none.
    Point firstSet(const uint8_t* plane, int from) const {
        const int step = from < 0 ? 1 : -1;
        for (int k = from;; k += step) {
            Point p;
            if (point(k, p) && inside(p.x, p.y) && plane[at(p.x, p.y)] != 0) return p;
            if (k == 0) break;
        }
        return Point{};
    }
};

// Half the distance between two points, as the width measures hold it.
float halfDistance(Point a, Point b) {
    const int64_t dx = a.x - b.x, dy = a.y - b.y;
    return static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)) * 0.5);
}

void fillEnclosedRegions(const uint8_t* work, uint8_t* img) {
    for (size_t i = 0; i < kPixels; ++i)
        if (work[i] == kEnclosed || work[i] == kLargest) img[i] = 255;
}

}  // namespace

bool checkEnclosedVoid(uint8_t* work, const uint8_t* cadZoom, uint8_t* imageZoom, float threshold,
                       float* score, const float* widthTable, int widthCount) {
    for (size_t i = 0; i < kPixels; ++i) work[i] = imageZoom[i] == cadZoom[i] ? kEqual : kDiffering;

    RegionScan scan;
    {
        const auto stack = std::make_unique_for_overwrite<int16_t[]>(2 * kPixels);
        scanRegions(stack.get(), work, cadZoom, imageZoom, scan);
    }
    if (scan.edges.count == 0) {
        fillEnclosedRegions(work, imageZoom);
        return false;
    }

    const Point edge = nearestEdgePoint(scan.edges, scan.centre);
    const float a = edgeAngle(cadZoom, edge);
    const float extent = voidExtent(work, scan, a);

    float n = a + 90.0f;
    while (n > 90.0f) n -= 180.0f;
    while (n < -90.0f) n += 180.0f;
    const NormalLine normal(scan.centre, n);
    const Point cadA = normal.firstSet(cadZoom, -kScanReach);
    const Point cadB = normal.firstSet(cadZoom, kScanReach);
    const Point imageA = normal.firstSet(imageZoom, -kScanReach);
    const Point imageB = normal.firstSet(imageZoom, kScanReach);
    const float cadWidth = halfDistance(cadA, cadB);
    const float imageWidth = halfDistance(imageA, imageB) * 2.0f;
    // No image on the normal line: the void spans the whole line.
    const float ratio = imageWidth != 0.0f
                            ? extent / imageWidth
                            : std::copysign(std::numeric_limits<float>::infinity(), extent);

    fillEnclosedRegions(work, imageZoom);

    const WidthTable table{widthTable, widthCount};
    const float* entry = table.lookUp(cadWidth);
    const float limit =
        entry != nullptr ? widthEntryValue(entry, InspectParam::kEnclosedVoidRatio) : threshold;
    if (!(ratio >= limit)) return false;
    *score = ratio;
    return true;
}

}  // namespace tarvik
