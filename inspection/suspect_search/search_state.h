// The state the stages of one suspected-flaw search share. The driver fills
// in the call, the settings and the material count, allocates the scratch and
// owns the record list; each stage reads what the stages before it left here
// and adds its own results:
//   preparation  -> `prepared` (binary CAD copy, packed image copy, reduced
//                   maps), built on the scratch planes;
//   registration -> `registration` (centre, origin, score, tile corrections),
//                   also written to the caller's origin, score and grid;
//   edge passes  -> records, through `records` and its capacity rule.
#pragma once

#include <cstdint>

#include "inspection/suspect_search/call.h"
#include "inspection/suspect_search/record_list.h"
#include "inspection/suspect_search/scratch.h"
#include "inspection/suspect_search/settings.h"
#include "tarvik.h"

namespace tarvik {

// What each scratch plane holds, stage by stage. A plane is written before
// it is read, except the maps, which keep the zeros of the fresh plane where
// they are too small to resample.
enum SearchPlane : int {
    kBinaryCadPlane = 0,    // binary CAD copy; then the CAD edges of the passes
    kPackedImagePlane = 1,  // packed image copy, also the passes' image plane
    kMapsPlane = 2,         // the reduced maps; then the aligned CAD
    kWorkPlaneA = 3,        // hole block map, blurred CAD; then the aligned mask
    kWorkPlaneB = 4,        // blurred image; then the image edges
};

// Maps at one sixth of the size, each packed (stride = width).
struct ReducedMaps {
    int cadWidth = 0, cadHeight = 0;      // cadWidth / 6, cadHeight / 6
    int imageWidth = 0, imageHeight = 0;  // imgWidth / 6, imgHeight / 6
    uint8_t* cad = nullptr;               // four levels: 1, 80, 168, 255
    uint8_t* cadFlags = nullptr;          // 255 hole block, 128 unmasked pad or line, 0
    uint8_t* image = nullptr;             // four levels: 1, 80, 168, 255
    uint8_t* imageMask = nullptr;         // resampled ignore mask of the image
};

// What the preparation leaves for the registration and the edge passes.
struct PreparedImages {
    uint8_t* binaryCad = nullptr;    // CAD geometry: 0, 1 (hole block), 255, left-over codes;
                                     // null once the edge passes take its plane
    uint8_t* packedImage = nullptr;  // imgWidth x imgHeight, stride imgWidth: 0 or 255
    ReducedMaps maps;
};

// Where the inspected image lies in the CAD.
struct Registration {
    int32_t centreX = 0, centreY = 0;    // clamped CAD position of the image's centre
    double halfWidth = 0, halfHeight = 0;  // imgWidth x 0.5, imgHeight x 0.5
    int32_t origin[2] = {0, 0};
    float score = 0;
    TileOffsetGrid tiles{};  // used by the edge passes whether or not the caller asked
};

struct SuspectSearch {
    SuspectSearch(const SuspectSearchCall& c, const SuspectSearchSettings& s, int64_t materialPixels)
        : call(c),
          settings(s),
          setCount(materialPixels),
          scratch(c),
          records(c.records, c.capacity) {
        prepared.maps.cadWidth = c.cadWidth / 6;
        prepared.maps.cadHeight = c.cadHeight / 6;
        prepared.maps.imageWidth = c.imgWidth / 6;
        prepared.maps.imageHeight = c.imgHeight / 6;
        registration.halfWidth = c.imgWidth * 0.5;
        registration.halfHeight = c.imgHeight * 0.5;
    }

    const SuspectSearchCall call;
    const SuspectSearchSettings settings;
    const int64_t setCount;  // unmasked material pixels of the whole image
    SuspectSearchScratch scratch;
    PreparedImages prepared;
    Registration registration;
    SuspectRecordList records;
};

}  // namespace tarvik
