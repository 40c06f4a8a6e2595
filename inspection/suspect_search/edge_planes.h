// The planes of the edge passes, all imgWidth x imgHeight with stride
// imgWidth and lying pixel for pixel over the inspected image: the binary
// CAD copy and the CAD mask cut at the registered origin, the image plane,
// and the two edge planes that the passes mark as they go.
#pragma once

#include <cstdint>

#include "inspection/suspect_search/search_state.h"

namespace tarvik {

// Values of the edge planes.
inline constexpr uint8_t kEdgeUnhandled = 255;
inline constexpr uint8_t kEdgeHandled = 200;
inline constexpr uint8_t kEdgeInterior = 128;  // interior or masked material

struct EdgePlanes {
    int width = 0, height = 0;
    const uint8_t* alignedCad = nullptr;   // 0 or 255
    const uint8_t* alignedMask = nullptr;  // 0 or 255
    const uint8_t* image = nullptr;        // 0 or 255
    uint8_t* imageEdges = nullptr;
    uint8_t* cadEdges = nullptr;
};

// Cuts the aligned planes from the prepared images at the registered origin
// (parts outside the CAD stay 0) and copies the edge planes from them. The
// CAD edges take the binary CAD copy's plane, which is gone afterwards.
EdgePlanes cutEdgePlanes(SuspectSearch& search);

// Marks both edge planes off their border rows and columns: a 255 pixel
// stays 255 (an unmasked edge) unless the aligned mask is set there or its
// four 4-neighbours are set, when it becomes 128. Every unmasked CAD edge
// pixel is drawn into the caller's img as 128. Returns whether any unmasked
// edge pixel was found in either image.
bool markEdges(const EdgePlanes& planes, uint8_t* img, int imgStride);

}  // namespace tarvik
