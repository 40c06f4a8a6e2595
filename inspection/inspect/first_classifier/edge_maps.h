// The difference map D1 (the difference plane) and edge map D2 (the edge
// plane) that the ring and zoomed-width stages of the first classifier build
// from an image plane and a CAD plane, and the edge widths measured on them.
#pragma once

#include "inspection/inspect/first_classifier/run.h"

namespace tarvik {

// Clears D1 and D2, then for every pixel (x, y) of the square lo..hi in both
// coordinates: e = image(x - ox, y - oy) - cad(x, y); D1 = 255 for e > 85,
// 128 for e < -85; where |e| > 85 at a CAD edge (a 4-neighbour differs from
// the CAD pixel in being zero or not) D2 = 255. The square and its offset
// must keep every read inside the planes.
void drawDifferenceAndEdges(const FirstClassifierRun& run, const uint8_t* image, const uint8_t* cad,
                            int lo, int hi, int ox, int oy);

// D2 = 255 where the CAD has material on the outline rows and columns lo
// and hi of that square.
void frameCadMaterial(const FirstClassifierRun& run, const uint8_t* cad, int lo, int hi);

struct MeasuredWidths {
    int posExtra[2] = {-1, -1};
    int posMissing[2] = {-1, -1};
    float extra = 0.0f, missing = 0.0f;
};

// measureEdgeWidths on D1 and D2 with the run's bands, each width raised by
// 1.0 when it is above 0.1.
MeasuredWidths measureDifferenceWidths(const FirstClassifierRun& run);

}  // namespace tarvik
