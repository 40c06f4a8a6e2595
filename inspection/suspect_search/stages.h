// The stages of the suspected-flaw search and the table the driver runs them
// from. The driver calls them in this order: shrinkImageMask right after the
// image is cleaned; preparation, registration and edge passes once the early
// exits are passed and the scratch is allocated.
#pragma once

#include <cstdint>

#include "inspection/suspect_search/search_state.h"

namespace tarvik {

// Shrinks the image's ignore mask block-wise until enough free line ends of
// the image show (image and mask share width, stride and height).
void shrinkImageMask(const uint8_t* img, uint8_t* imgMask, int width, int stride, int height);

// Builds search.prepared on the scratch planes.
void prepareSearchPlanes(SuspectSearch& search);

// Fills search.registration and writes the caller's origin, score and, when
// asked for, tile grid.
void registerInspectedImage(SuspectSearch& search);

// Marks the edges of both images and runs the two edge passes, making records
// through search.records; stops when search.records.full(). Returns false when
// neither image has an unmasked edge pixel.
bool runEdgePasses(SuspectSearch& search);

struct SuspectSearchStages {
    void (*shrinkImageMask)(const uint8_t* img, uint8_t* imgMask, int width, int stride,
                            int height);
    void (*preparePlanes)(SuspectSearch& search);
    void (*registerImage)(SuspectSearch& search);
    bool (*runEdgePasses)(SuspectSearch& search);
};

// The library's own stages, the functions above.
inline constexpr SuspectSearchStages kSuspectSearchStages{
    &shrinkImageMask, &prepareSearchPlanes, &registerInspectedImage, &runEdgePasses};

}  // namespace tarvik
