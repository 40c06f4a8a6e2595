// The arguments of one inspection, as the host passed them (the two the
// inspection never reads are left out).
#pragma once

#include <cstdint>

#include "tarvik.h"

namespace tarvik {

struct InspectCall {
    uint8_t* cad = nullptr;  // CAD reference, feature codes; corrected in place
    int cadWidth = 0, cadStride = 0, cadHeight = 0;
    const uint8_t* img = nullptr;  // test image: 0 no material, anything else material
    int imgWidth = 0, imgStride = 0, imgHeight = 0;
    int originX = 0, originY = 0;   // CAD position of the test image's top-left pixel
    const float* params = nullptr;  // InspectParams
    int paramCount = 0;
    CandidatePair* candidates = nullptr;  // reordered and shortened in place
    int candidateCount = 0;
    int suppressRadius = 0;         // 0 or less: no suppression
    FlawReport* reports = nullptr;  // out
    int reportCapacity = 0;         // room in reports, counted in int32 (7 per report)
    const TileOffsetGrid* tileOffsets = nullptr;  // optional
    bool padBackgroundChecks = false;
    const float* widthTable = nullptr;
    int widthTableCount = 0;
    const int32_t* holeOrigin = nullptr;  // holeOriginX, holeOriginY; null reads as (0, 0)
    const HoleRecord* holes = nullptr;
    int holeCount = 0;
    int checkHoles = 0;
    const int32_t* limits = nullptr;  // InspectLimits; null reads as zeros
};

}  // namespace tarvik
