// What the cascade's centre-piece step leaves in the scratch windows for the
// steps after it.
#pragma once

#include <cstdint>

#include "inspection/inspect/cascade/outcome.h"

namespace tarvik {

// 120x120 windows (stride 120) of the work memory.
struct CentrePiece {
    // S2: the image piece nearest the centre as its half-width skeleton. The
    // line-width stage reads it, the width guard weights its oblique strokes
    // in place, and the region comparison reads it weighted.
    uint8_t* skeleton = nullptr;
    // S3: a copy of the CAD window, which the line-width stage thins.
    uint8_t* cadForWidths = nullptr;
    // S0: a copy of the CAD window, which the region comparison labels.
    uint8_t* cadForLabels = nullptr;
};

// The step's verdict, and when it lets the candidate go on, the piece.
struct CentrePieceStep {
    StepVerdict verdict;
    CentrePiece piece;
};

}  // namespace tarvik
