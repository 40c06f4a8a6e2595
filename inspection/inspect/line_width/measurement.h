// Width of a conductor line and its clearances to the neighbouring lines,
// measured with caliper line finders laid across the line on both sides, in
// the CAD window and in the image window (both 120x120, two-level).
#pragma once

#include <cstdint>

namespace tarvik {

enum class LineDirection { kHorizontal, kVertical, kOblique };

// Direction of the skeleton at (x, y), which must lie 3..116 in both
// coordinates: horizontal when set pixels lie 3 columns to the left and 3 to
// the right within a row of y, else vertical when they lie 3 rows above and 3
// below within a column of x, else oblique.
LineDirection lineDirectionAt(const uint8_t* skeleton, int x, int y);

// Where the CAD window was cut from the CAD image: window point (u, v) shows
// CAD position (left + u, top + v).
struct CadWindowPlacement {
    const uint8_t* cad = nullptr;
    int width = 0, stride = 0, height = 0;
    int32_t left = 0, top = 0;
};

// The line to measure: its direction (an oblique line's angle in degrees,
// as lineAngleAt gives it), and the skeleton points the measuring bands start
// from in each window.
struct MeasuredLine {
    LineDirection direction = LineDirection::kHorizontal;
    float angleDeg = 0.0f;
    int cadX = 0, cadY = 0;
    int imageX = 0, imageY = 0;
};

// In pixels; 0 where nothing was measured. Side A lies above a horizontal
// line, right of a vertical one, and at angle - 90 degrees of an oblique one.
struct LineWidthMeasurements {
    float wCad = 0, wImg = 0;
    float gapCadA = 0, gapCadB = 0;
    float gapImgA = 0, gapImgB = 0;
};

// Edges on each side: the line's own edge, and the near edge of the next
// feature. A neighbour edge of the CAD counts only when the CAD image shows
// a line there; the image's neighbour edge on a side is looked for only when
// the CAD's counts.
LineWidthMeasurements measureLineWidths(const uint8_t* cadWindow, const uint8_t* imageWindow,
                                        const MeasuredLine& line,
                                        const CadWindowPlacement& placement);

}  // namespace tarvik
