/*
 * Builds the two maps in the run's shared planes and measures widths on them. The calls depend on
 * each other: drawDifferenceAndEdges clears both planes, so frameCadMaterial can only add its
 * outline afterwards, and measureDifferenceWidths reads whatever the two have left there.
 */
#include "inspection/inspect/first_classifier/edge_maps.h"

#include <cstring>

#include "inspection/inspect/windows/edge_widths.h"

namespace tarvik {

namespace {

constexpr int kContrast = 85;
constexpr float kMeasured = 0.1f;
constexpr float kOutlineAllowance = 1.0f;

inline int at(const uint8_t* w, int x, int y) { return w[y * kWindowSide + x]; }

// Marks both sides of a boundary, the material pixel and the empty one beside it. All four
// neighbours are read unchecked, so x and y must stay at least one pixel inside the plane.
bool isCadEdge(const uint8_t* cad, int x, int y) {
    const bool set = at(cad, x, y) != 0;
    return (at(cad, x, y + 1) != 0) != set || (at(cad, x - 1, y) != 0) != set ||
           (at(cad, x + 1, y) != 0) != set || (at(cad, x, y - 1) != 0) != set;
}

}  // namespace

void drawDifferenceAndEdges(const FirstClassifierRun& run, const uint8_t* image, const uint8_t* cad,
                            int lo, int hi, int ox, int oy) {
    uint8_t* d1 = run.differencePlane();
    uint8_t* d2 = run.edgePlane();
    std::memset(d1, 0, kWindowBytes);
    std::memset(d2, 0, kWindowBytes);
    for (int y = lo; y <= hi; ++y) {
        for (int x = lo; x <= hi; ++x) {
            // The image is read shifted against the CAD: with ox = 3, CAD column 10 is compared
            // with image column 7. The subtraction is done in int, so it can go negative.
            const int e = at(image, x - ox, y - oy) - at(cad, x, y);
            if (e > kContrast)
                d1[y * kWindowSide + x] = 255;
            else if (e < -kContrast)
                d1[y * kWindowSide + x] = 128;
            else
                continue;
            // Reached only for differing pixels, because the continue above skips the rest; a CAD
            // edge the image reproduces leaves no mark.
            if (isCadEdge(cad, x, y)) d2[y * kWindowSide + x] = 255;
        }
    }
}

void frameCadMaterial(const FirstClassifierRun& run, const uint8_t* cad, int lo, int hi) {
    uint8_t* d2 = run.edgePlane();
    for (int i = lo; i <= hi; ++i) {
        if (at(cad, i, lo) != 0) d2[lo * kWindowSide + i] = 255;
        if (at(cad, i, hi) != 0) d2[hi * kWindowSide + i] = 255;
        if (at(cad, lo, i) != 0) d2[i * kWindowSide + lo] = 255;
        if (at(cad, hi, i) != 0) d2[i * kWindowSide + hi] = 255;
    }
}

MeasuredWidths measureDifferenceWidths(const FirstClassifierRun& run) {
    MeasuredWidths w;
    measureEdgeWidths(run.stack, run.edgePoints, run.differencePlane(), run.edgePlane(),
                      kWindowSide, w.posExtra, &w.extra, w.posMissing, &w.missing, run.bandX,
                      run.bandY);
    // A width of 0 stays 0 and so still means nothing was measured, while 4.0 becomes 5.0.
    if (w.extra > kMeasured) w.extra += kOutlineAllowance;
    if (w.missing > kMeasured) w.missing += kOutlineAllowance;
    return w;
}

}  // namespace tarvik
