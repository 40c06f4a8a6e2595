/*
 * Measures a line's width and its clearances by searching for edges outwards from a skeleton
 * point, on both sides of the line. bandOf places the search band, findEdge returns the midpoint
 * of the edge found in it, and distance turns two midpoints into a width or a gap. The CAD window
 * is searched first, because its neighbour edges decide which ones are looked for in the image.
 * Each window has its own starting point, so a shift between CAD and image does not enter the
 * widths.
 */
#include "inspection/inspect/line_width/measurement.h"

#include <cmath>

#include "base/numeric.h"
#include "imaging/edge_point.h"
#include "imaging/finders.h"
#include "imaging/fitting.h"
#include "inspection/inspect/windows/cad_lookups.h"
#include "inspection/inspect/windows/geometry.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

// Each band runs from the skeleton point 60 pixels outwards across the line.
constexpr int kBandHalfLength = 30;
constexpr int kBandHalfWidth = 3;
constexpr int kScanLines = 3;
constexpr int kHalfWindow = 2;
constexpr int kGroupSize = 1;
constexpr int kThreshold = 20;
constexpr int kMode = 0;
constexpr int kSupersampling = 1;

// Scanning away from the line: material ends at its own edge and starts at
// the neighbour's.
constexpr int kOwnEdge = -1;
// Same band, opposite polarity: the search then skips the line's own edge and answers to the start
// of the next material.
constexpr int kNeighbourEdge = 1;

enum class Side { kA, kB };

// A band's centre lies 30 pixels from the starting point, and its angle points away from the line.
struct Band {
    int centreX = 0, centreY = 0;
    float angleDeg = 0.0f;
};

// The coordinates mean something only when found is set; otherwise they stay 0.
struct Edge {
    bool found = false;
    float x = 0.0f, y = 0.0f;  // midpoint of the fitted segment
};

bool isSet(const uint8_t* window, int x, int y) {
    return window[imaging::pixelOffset(x, y, kWindowSide)] != 0;
}

// Whether any pixel of column x in rows y-1..y+1 is set (or of row y in
// columns x-1..x+1).
bool columnTripleSet(const uint8_t* window, int x, int y) {
    return isSet(window, x, y - 1) || isSet(window, x, y) || isSet(window, x, y + 1);
}

bool rowTripleSet(const uint8_t* window, int x, int y) {
    return isSet(window, x - 1, y) || isSet(window, x, y) || isSet(window, x + 1, y);
}

// The band of one side starting at (px, py); false when its centre cannot
// be represented.
bool bandOf(const MeasuredLine& line, Side side, int px, int py, Band& band) {
    // For a horizontal line at (60, 60), side A gets centre (60, 30) and angle -90, so the band
    // covers rows 0 to 60.
    const bool a = side == Side::kA;
    switch (line.direction) {
        case LineDirection::kHorizontal:
            band = Band{px, a ? py - 30 : py + 30, a ? -90.0f : 90.0f};
            return true;
        case LineDirection::kVertical:
            band = Band{a ? px + 30 : px - 30, py, a ? 0.0f : 180.0f};
            return true;
        case LineDirection::kOblique: {
            // For a line at +45 degrees, side A points to -45, up and to the right: from (60, 60)
            // the offset is about (21.2, -21.2), and the centre truncates to (81, 38).
            const float angle = a ? line.angleDeg - 90.0f : line.angleDeg + 90.0f;
            double vx = 30.0, vy = 0.0;
            imaging::rotateVector(&vx, &vy, angle);
            band.angleDeg = angle;
            return imaging::truncToInt(px + vx, band.centreX) &&
                   imaging::truncToInt(py + vy, band.centreY);
        }
    }
    return false;
}

// Returns an edge with found unset when the band has no valid centre or no line is fitted; callers
// must check it before measuring.
Edge findEdge(const uint8_t* window, const MeasuredLine& line, Side side, int px, int py,
              int polarity) {
    Edge edge;
    Band band;
    if (!bandOf(line, side, px, py, band)) return edge;
    imaging::EdgePoint points[kScanLines];
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!imaging::findLine(window, kWindowSide, kWindowSide, kWindowSide, kBandHalfLength,
                           kBandHalfWidth, band.centreX, band.centreY, band.angleDeg, kScanLines,
                           kHalfWindow, kGroupSize, kThreshold, polarity, &x1, &y1, &x2, &y2,
                           points, kMode, kSupersampling))
        return edge;
    edge.found = true;
    // One point stands for the whole fitted segment, taken halfway between its ends.
    edge.x = (x1 + x2) / 2.0f;
    edge.y = (y1 + y2) / 2.0f;
    return edge;
}

// A CAD neighbour edge counts when the CAD image holds a line around it.
bool liesOnCadLine(const Edge& edge, const CadWindowPlacement& placement) {
    if (!edge.found) return false;
    // Window to CAD coordinates: with left at 500, an edge at x 70.5 lies at 570.5 and is looked
    // up in column 570.
    const float cadX = static_cast<float>(placement.left) + edge.x;
    const float cadY = static_cast<float>(placement.top) + edge.y;
    int x = 0, y = 0;
    if (!imaging::truncToInt(cadX, x) || !imaging::truncToInt(cadY, y)) return false;
    return cadClassAt(placement.cad, placement.width, placement.stride, placement.height, x, y,
                      true) == kClassLine;
}

// Across a horizontal line only rows count, across a vertical one only
// columns.
float distance(LineDirection direction, const Edge& p, const Edge& q) {
    // Rows 55.5 and 64.5 across a horizontal line give 9, however far apart the two midpoints lie
    // along the line.
    switch (direction) {
        case LineDirection::kHorizontal:
            return std::fabs(p.y - q.y);
        case LineDirection::kVertical:
            return std::fabs(p.x - q.x);
        case LineDirection::kOblique:
            break;
    }
    // Full distance between the midpoints: (50, 50) and (56, 58) give 10.
    const float dx = p.x - q.x, dy = p.y - q.y;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// Reads up to 3 pixels away on either axis, which is why the point must keep that distance from
// the window's edge. A thin line that shifts one row in 3 columns still counts as horizontal,
// while one at 45 degrees has moved 3 rows and fails both tests. Horizontal is tried first and
// wins when both would hold.
LineDirection lineDirectionAt(const uint8_t* skeleton, int x, int y) {
    if (columnTripleSet(skeleton, x - 3, y) && columnTripleSet(skeleton, x + 3, y))
        return LineDirection::kHorizontal;
    if (rowTripleSet(skeleton, x, y - 3) && rowTripleSet(skeleton, x, y + 3))
        return LineDirection::kVertical;
    return LineDirection::kOblique;
}

LineWidthMeasurements measureLineWidths(const uint8_t* cadWindow, const uint8_t* imageWindow,
                                        const MeasuredLine& line,
                                        const CadWindowPlacement& placement) {
    const int cx = line.cadX, cy = line.cadY, ix = line.imageX, iy = line.imageY;
    const Edge e1 = findEdge(cadWindow, line, Side::kA, cx, cy, kOwnEdge);
    const Edge e2 = findEdge(cadWindow, line, Side::kB, cx, cy, kOwnEdge);
    const Edge e3 = findEdge(cadWindow, line, Side::kA, cx, cy, kNeighbourEdge);
    const Edge e4 = findEdge(cadWindow, line, Side::kB, cx, cy, kNeighbourEdge);
    // A neighbour edge may be found and still not count, for instance when the next feature is not
    // a line.
    const bool e3Counts = liesOnCadLine(e3, placement);
    const bool e4Counts = liesOnCadLine(e4, placement);

    const Edge i1 = findEdge(imageWindow, line, Side::kA, ix, iy, kOwnEdge);
    const Edge i2 = findEdge(imageWindow, line, Side::kB, ix, iy, kOwnEdge);
    // A skipped search leaves an Edge with found unset, so the image gap on that side stays 0.
    const Edge i3 =
        e3Counts ? findEdge(imageWindow, line, Side::kA, ix, iy, kNeighbourEdge) : Edge{};
    const Edge i4 =
        e4Counts ? findEdge(imageWindow, line, Side::kB, ix, iy, kNeighbourEdge) : Edge{};

    LineWidthMeasurements m;
    const LineDirection d = line.direction;
    // Each value needs both of its edges; otherwise it stays 0, which judgeLineWidths takes as not
    // measured.
    if (e1.found && e2.found) m.wCad = distance(d, e1, e2);
    if (i1.found && i2.found) m.wImg = distance(d, i1, i2);
    if (e1.found && e3Counts) m.gapCadA = distance(d, e1, e3);
    if (e2.found && e4Counts) m.gapCadB = distance(d, e2, e4);
    if (i1.found && i3.found) m.gapImgA = distance(d, i1, i3);
    if (i2.found && i4.found) m.gapImgB = distance(d, i2, i4);
    return m;
}

}  // namespace tarvik
