// The verdict on a line's measured width and clearances: wider (220),
// narrower (221), a narrowed clearance (23), or no flaw.
#pragma once

#include <cstdint>

#include "inspection/inspect/line_width/measurement.h"
#include "inspection/records.h"

namespace tarvik {

struct LineWidthVerdict {
    enum class Kind {
        kNoDecision,  // the widths could not be measured: the checks go on
        kReport,      // code with score
        kNoReport,    // measured and found sound: the candidate ends
    };

    Kind kind = Kind::kNoDecision;
    int32_t code = 0;
    float score = 0.0f;
};

// Judges the measurements against the thresholds for the CAD width (the
// width-table entry for wCad, else the settings): the relative width change
// against factor x kLineWidening (wider) or factor x kLineNarrowing
// (narrower; a CAD line of at most kThinCadWidth pixels is judged by the
// image width against kThinImageWidth instead), then the relative narrowing
// of each clearance against kClearanceNarrowing, side B's verdict standing
// over side A's. No decision unless both widths were measured.
LineWidthVerdict judgeLineWidths(const LineWidthMeasurements& m, float factor,
                                 const InspectParams& params, const InspectLimits& limits,
                                 const WidthTable& widthTable);

}  // namespace tarvik
