// The values an inspection derives once from the host's settings.
#pragma once

#include <cstdint>

#include "inspection/inspect/inspect_call.h"
#include "inspection/records.h"

namespace tarvik {

struct InspectSettings {
    InspectParams params;           // absent entries 0
    InspectLimits limits;           // a missing block 0
    float widthFactorFraction = 0;  // the width tolerance / 100 clamped to 0..1
    WidthTable widthTable;          // empty when the host passed none
    int32_t holeOriginX = 0, holeOriginY = 0;
    int cellWidth = 0, cellHeight = 0;  // tile cell of the TileOffsetGrid; 0 on a tiny image
};

InspectSettings deriveInspectSettings(const InspectCall& call);

}  // namespace tarvik
