// Export of the suspected-flaw search. The driver checks the call.
#include "tarvik.h"

#include "base/guarded_call.h"
#include "inspection/suspect_search/driver.h"

// Gathers the flat C argument list into one SuspectSearchCall, copying pointers and not pixels, so
// the caller's buffers must stay valid until the return.
extern "C" TARVIK_API int findSuspectedFlaws(
    const uint8_t* cad, uint8_t* cadMask, int cadWidth, int cadStride, int cadHeight, uint8_t* img,
    uint8_t* imgMask, int imgWidth, int imgStride, int imgHeight, int radius, int margin,
    float matchThreshold, int32_t* origin, float* score, int mergeDistance, int nearDistance,
    int vetoHalfSize, bool vetoOn151, SuspectRecord* records, int capacity,
    TileOffsetGrid* tileOffsets, bool exhaustive, int mode) {
    // The search can throw, for instance std::bad_alloc from its scratch memory, so it runs inside
    // guardedCall.
    return imaging::guardedCall(0, [&] {
        tarvik::SuspectSearchCall call;
        call.cad = cad;
        call.cadMask = cadMask;
        call.cadWidth = cadWidth;
        call.cadStride = cadStride;
        call.cadHeight = cadHeight;
        call.img = img;
        call.imgMask = imgMask;
        call.imgWidth = imgWidth;
        call.imgStride = imgStride;
        call.imgHeight = imgHeight;
        // Passed on raw: deriveSearchSettings does the limiting, so a radius of 0 becomes 1 and a
        // margin of 20 becomes 50.
        call.radius = radius;
        call.margin = margin;
        call.matchThreshold = matchThreshold;
        call.origin = origin;
        call.score = score;
        call.mergeDistance = mergeDistance;
        call.nearDistance = nearDistance;
        call.vetoHalfSize = vetoHalfSize;
        call.vetoOnPadBackground = vetoOn151;
        call.records = records;
        call.capacity = capacity;
        // Concerns only the caller's copy of the grid; the edge passes use the one held in
        // Registration.
        call.tileOffsets = tileOffsets;
        call.exhaustive = exhaustive;
        call.mode = mode;
        return tarvik::runSuspectSearch(call);
    });
}
