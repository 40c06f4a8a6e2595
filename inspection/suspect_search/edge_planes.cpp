#include "inspection/suspect_search/edge_planes.h"

#include <cstring>

#include "imaging/crops.h"
#include "imaging/numeric.h"

namespace tarvik {

namespace {

void binarise(uint8_t* plane, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) plane[i] = plane[i] <= 128 ? 0 : 255;
}

// Marks pixel p of an edge plane; returns whether it stays an unmasked edge.
bool markEdgePixel(uint8_t* p, int stride, uint8_t mask) {
    if (mask != 0 || (p[stride] != 0 && p[-1] != 0 && p[1] != 0 && p[-stride] != 0)) {
        *p = kEdgeInterior;
        return false;
    }
    return true;
}

}  // namespace

EdgePlanes cutEdgePlanes(SuspectSearch& search) {
    const SuspectSearchCall& c = search.call;
    const int w = c.imgWidth, h = c.imgHeight;
    const size_t bytes = imaging::imageBytes(w, h);
    uint8_t* alignedCad = search.scratch.plane(kMapsPlane);
    uint8_t* alignedMask = search.scratch.plane(kWorkPlaneA);
    std::memset(alignedCad, 0, bytes);
    std::memset(alignedMask, 0, bytes);
    const int32_t* origin = search.registration.origin;
    imaging::cropGray(search.prepared.binaryCad, c.cadWidth, c.cadStride, c.cadHeight, alignedCad,
                      w, w, h, origin[0], origin[1]);
    imaging::cropGray(c.cadMask, c.cadWidth, c.cadStride, c.cadHeight, alignedMask, w, w, h,
                      origin[0], origin[1]);
    binarise(alignedCad, bytes);
    binarise(alignedMask, bytes);

    EdgePlanes planes;
    planes.width = w;
    planes.height = h;
    planes.alignedCad = alignedCad;
    planes.alignedMask = alignedMask;
    planes.image = search.prepared.packedImage;
    planes.imageEdges = search.scratch.plane(kWorkPlaneB);
    // The binary CAD copy is not read again: its plane takes the CAD edges.
    planes.cadEdges = search.scratch.plane(kBinaryCadPlane);
    search.prepared.binaryCad = nullptr;
    std::memcpy(planes.imageEdges, planes.image, bytes);
    std::memcpy(planes.cadEdges, alignedCad, bytes);
    return planes;
}

bool markEdges(const EdgePlanes& planes, uint8_t* img, int imgStride) {
    const int w = planes.width, h = planes.height;
    bool found = false;
    for (int y = 1; y < h - 1; ++y) {
        const ptrdiff_t row = imaging::pixelOffset(0, y, w);
        uint8_t* outline = img + imaging::pixelOffset(0, y, imgStride);
        for (int x = 1; x < w - 1; ++x) {
            const uint8_t mask = planes.alignedMask[row + x];
            uint8_t* ie = planes.imageEdges + row + x;
            if (*ie == kEdgeUnhandled && markEdgePixel(ie, w, mask)) found = true;
            uint8_t* ce = planes.cadEdges + row + x;
            if (*ce == kEdgeUnhandled && markEdgePixel(ce, w, mask)) {
                outline[x] = 128;
                found = true;
            }
        }
    }
    return found;
}

}  // namespace tarvik
