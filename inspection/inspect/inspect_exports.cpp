// Export of the inspection. The driver checks the call.
#include "tarvik.h"

#include "base/guarded_call.h"
#include "inspection/inspect/driver.h"

// Packs the host's flat argument list into an InspectCall and hands it to runInspect. The two
// unnamed parameters only hold their places in the argument order. Pointers are stored as given,
// without a copy of what they point to, so the host's buffers must stay valid until the call
// returns; cad, candidates and reports are passed as writable.
extern "C" TARVIK_API int inspect(uint8_t* cad, const void* /*reserved*/, int cadWidth,
                                  int cadStride, int cadHeight, const uint8_t* img, int imgWidth,
                                  int imgStride, int imgHeight, int originX, int originY,
                                  const float* params, int paramCount, CandidatePair* candidates,
                                  int candidateCount, int suppressRadius, int32_t /*reservedValue*/,
                                  FlawReport* reports, int reportCapacity,
                                  const TileOffsetGrid* tileOffsets, bool near151Checks,
                                  const float* widthTable, int widthTableCount,
                                  const int32_t* holeOrigin, const HoleRecord* holes, int holeCount,
                                  int checkHoles, const int32_t* limits) {
    return imaging::guardedCall(0, [&] {
        tarvik::InspectCall call;
        call.cad = cad;
        call.cadWidth = cadWidth;
        call.cadStride = cadStride;
        call.cadHeight = cadHeight;
        call.img = img;
        call.imgWidth = imgWidth;
        call.imgStride = imgStride;
        call.imgHeight = imgHeight;
        call.originX = originX;
        call.originY = originY;
        call.params = params;
        call.paramCount = paramCount;
        call.candidates = candidates;
        call.candidateCount = candidateCount;
        call.suppressRadius = suppressRadius;
        call.reports = reports;
        // Passed on unscaled, in int32 units: room for 10 reports is 70.
        call.reportCapacity = reportCapacity;
        call.tileOffsets = tileOffsets;
        // The one argument that changes its name on the way in.
        call.padBackgroundChecks = near151Checks;
        call.widthTable = widthTable;
        call.widthTableCount = widthTableCount;
        // A null pointer may pass here, since deriveInspectSettings then keeps the origin at (0,
        // 0).
        call.holeOrigin = holeOrigin;
        call.holes = holes;
        call.holeCount = holeCount;
        call.checkHoles = checkHoles;
        call.limits = limits;
        return tarvik::runInspect(call);
    });
}
