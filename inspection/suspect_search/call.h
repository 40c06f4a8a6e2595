// The arguments of one suspected-flaw search, as the host passed them.
#pragma once

#include <cstdint>

#include "tarvik.h"

namespace tarvik {

struct SuspectSearchCall {
    const uint8_t* cad = nullptr;  // CAD reference, feature codes; read only
    uint8_t* cadMask = nullptr;    // non-zero = ignore; shares the CAD's geometry
    int cadWidth = 0, cadStride = 0, cadHeight = 0;
    uint8_t* img = nullptr;      // binary inspected image; changed in place
    uint8_t* imgMask = nullptr;  // non-zero = ignore; shares the image's geometry
    int imgWidth = 0, imgStride = 0, imgHeight = 0;
    int radius = 0;
    int margin = 0;
    float matchThreshold = 0;
    int32_t* origin = nullptr;  // out: CAD column and row of the image's top-left pixel
    float* score = nullptr;     // out: registration score
    int mergeDistance = 0;
    int nearDistance = 0;
    int vetoHalfSize = 0;
    bool vetoOnPadBackground = false;
    SuspectRecord* records = nullptr;  // out
    int capacity = 0;                  // room in records, counted in int32
    TileOffsetGrid* tileOffsets = nullptr;  // out, optional
    bool exhaustive = false;
    int mode = 0;
};

}  // namespace tarvik
