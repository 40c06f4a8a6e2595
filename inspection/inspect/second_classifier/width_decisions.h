// The two measuring stages of the second classifier (secondClassifierCode):
// the half-width comparison of the line at the centre, which holds back a
// line-width code (220 wider, 221 narrower), and, once the planes are
// aligned, the edge decision, which measures how far extra and missing
// material reaches from the CAD edges (210, 211 extra; 200, 201 missing) and
// otherwise lets the held-back code stand.
#pragma once

#include <cstdint>

#include "inspection/records.h"

namespace tarvik {

// The planes of one call of the second classifier: 240x240 bytes with stride 240,
// (x, y) = (column, row), centre (120, 120), set when non-zero.
struct SecondClassifierPlanes {
    const uint8_t* cadCodes;    // the 120x120 CAD code window (stride 120)
    uint8_t* cadPlane;          // two-level CAD; the edge decision makes it its edge plane
    const uint8_t* imagePlane;  // two-level test image, read only
    uint8_t* cadWork;           // overwritten freely
    uint8_t* imageWork;         // overwritten freely
    uint8_t* scratch;           // undo copy, match mask and difference plane in turn
    uint8_t* cadLineSkeleton;   // the CAD half-width skeleton with its pads taken off
    int16_t* fillStack;         // three int16 per plane pixel
    int32_t* edgePoints;        // one int32 (x, y) pair per plane pixel
};

// The host's settings both stages read.
struct SecondClassifierLimits {
    InspectParams params;
    WidthTable widthTable;
    int32_t thinCadLimit = 0;    // kThinCadWidth
    int32_t thinImageLimit = 0;  // kThinImageWidth
};

// A line-width code held back until the edge decision has found nothing.
struct PendingWidthCode {
    int32_t code = 0;  // 0 (none), 220 or 221
    float score = 0.0f;
};

// How the CAD work plane lies on the image: image pixel (x, y) faces CAD
// pixel (x + dx, y + dy); `peel` layers were peeled off the CAD.
struct SecondClassifierAlignment {
    int dx = 0, dy = 0;
    int peel = 0;
};

// The image pixels an aligned comparison looks at: rows bandY + 2 + dy + peel
// to 237 - dy - peel - bandY and the columns likewise, inclusive. The range
// may be empty or reach past the plane; callers keep to the plane.
struct ComparisonBand {
    int64_t firstRow, lastRow, firstColumn, lastColumn;
};

inline ComparisonBand comparisonBand(const SecondClassifierAlignment& a, int bandX, int bandY) {
    const int64_t rs = int64_t{bandY} + 2 + a.dy + a.peel;
    const int64_t cs = int64_t{bandX} + 2 + a.dx + a.peel;
    return ComparisonBand{rs, 239 - rs, cs, 239 - cs};
}

// Half-width comparison. The image work plane becomes the image's half-width
// skeleton (pads filled, spurs near the centre pruned down to spurCount end
// points, oblique strokes weighted). Its half-width nearest the CAD skeleton
// point (cadX, cadY), where the CAD reads cadHalfWidth, is compared with the
// CAD's, the thinnest image stroke along the CAD line (within twice the
// half-width, at most 20 pixels) taking its place when there is one. The
// thresholds are the settings, replaced by the width-table entry for the CAD
// half-width. Wider by more than kLineWidening x widthFactor of the CAD
// half-width holds 220. Otherwise a CAD line of half-width up to
// thinCadLimit holds 221 at any ratio when the image line is at most
// thinImageLimit, and nothing when it is more; a wider CAD line holds 221
// when narrower by more than kLineNarrowing x widthFactor. The score is the
// relative difference. Without a CAD line (half-width 0) nothing
// is held back.
PendingWidthCode compareLineHalfWidths(const SecondClassifierPlanes& planes,
                                       const SecondClassifierLimits& limits, float cadHalfWidth,
                                       int cadX, int cadY, int spurCount, float widthFactor);

// Edge decision on the aligned planes: the CAD work plane (grown or peeled
// as the alignment found) and the image work plane (a copy of the image).
// Builds the difference plane (scratch) and the edge plane (the CAD plane),
// measures the widest extra and missing reach and relates each to the CAD
// half-width nearby (at least 5), with the settings replaced by the
// width-table entry for that half-width. Extra material decides first: 210
// (ratio above kZoomedExtraRatio x widthFactor) or 211 (width above
// kZoomedExtraWidth x widthFactor); then missing material: 200 or 201
// (kZoomedMissingRatio, kZoomedMissingWidth), the ratio capped at 0.99. These
// write *score and the offset of the flaw from the window centre in 120-window
// pixels. Otherwise the pending code is the result, with its score; with none
// the result is 0 and nothing is written. The CAD work, image work, scratch
// and CAD planes are overwritten.
int32_t decideEdges(const SecondClassifierPlanes& planes, const SecondClassifierLimits& limits,
                    const SecondClassifierAlignment& alignment, int bandX, int bandY, int spurCount,
                    float widthFactor, const PendingWidthCode& pending, float* score, int* offsetX,
                    int* offsetY);

}  // namespace tarvik
