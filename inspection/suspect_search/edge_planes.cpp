/*
 * Prepares the planes the edge passes work on, in two steps that must run in this order.
 * cutEdgePlanes lays the binary CAD copy and its mask over the image at the registered origin and
 * seeds both edge planes with plain 0/255 copies. markEdges then thins those seeds in place to the
 * unmasked outlines, 16 pixels at a time, with a pixel-wise tail applying the same test.
 * EdgePlanes holds bare pointers into the search's own planes, so it owns nothing.
 */
#include "inspection/suspect_search/edge_planes.h"

#include <emmintrin.h>

#include <cstring>

#include "base/numeric.h"
#include "imaging/crops.h"

namespace tarvik {

namespace {

// Splits just above 128: 128 becomes 0 and 129 becomes 255. markEdges compares with exactly 255,
// so a grey value left in a seed would escape it.
void binarise(uint8_t* plane, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) plane[i] = plane[i] <= 128 ? 0 : 255;
}

// Marks pixel p of an edge plane; returns whether it stays an unmasked edge.
bool markEdgePixel(uint8_t* p, int stride, uint8_t mask) {
    // Reads one pixel to each side and one row up and down, so p must lie off the border rows and
    // columns.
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
    // The crops write just the part that lies on the CAD; this clearing is what leaves the rest 0,
    // that is, no material and no mask.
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
    // Nulled because the copy below overwrites that plane. The crop above has read it by now, and
    // blurForRegistration, which copies from this pointer, must have run before.
    search.prepared.binaryCad = nullptr;
    std::memcpy(planes.imageEdges, planes.image, bytes);
    std::memcpy(planes.cadEdges, alignedCad, bytes);
    return planes;
}

bool markEdges(const EdgePlanes& planes, uint8_t* img, int imgStride) {
    const int w = planes.width, h = planes.height;
    const __m128i zero = _mm_setzero_si128(), unhandled = _mm_set1_epi8(char(kEdgeUnhandled));
    const __m128i interior = _mm_set1_epi8(char(kEdgeInterior));
    auto load = [](const uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    // 16 pixels of an edge plane at p: 255 becomes 128 where masked or
    // where all four 4-neighbours are set; returns the 255s that stay. A
    // neighbour already marked is still set, so marking in place is sound.
    auto mark16 = [&](uint8_t* p, __m128i masked) {
        const __m128i v = load(p);
        const __m128i anyZero = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(load(p + w), zero), _mm_cmpeq_epi8(load(p - 1), zero)),
            _mm_or_si128(_mm_cmpeq_epi8(load(p + 1), zero), _mm_cmpeq_epi8(load(p - w), zero)));
        const __m128i edge = _mm_cmpeq_epi8(v, unhandled);
        // An edge pixel stays where it is unmasked and has a zero neighbour. The remaining 255s
        // turn into 128, while bytes that are not 255 pass through unchanged.
        const __m128i stays = _mm_and_si128(edge, _mm_andnot_si128(masked, anyZero));
        const __m128i toInterior = _mm_andnot_si128(stays, edge);
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(p),
            _mm_or_si128(_mm_andnot_si128(toInterior, v), _mm_and_si128(toInterior, interior)));
        return stays;
    };
    bool found = false;
    for (int y = 1; y < h - 1; ++y) {
        const ptrdiff_t row = imaging::pixelOffset(0, y, w);
        uint8_t* outline = img + imaging::pixelOffset(0, y, imgStride);
        int x = 1;
        __m128i any = zero;
        // The bound keeps the read at p + 1 inside the row. With w = 40 this loop takes columns
        // 1..16 and 17..32, and the tail takes 33..38.
        for (; x + 16 <= w - 1; x += 16) {
            const __m128i masked = _mm_xor_si128(
                _mm_cmpeq_epi8(load(planes.alignedMask + row + x), zero), _mm_set1_epi8(-1));
            const __m128i imageStays = mark16(planes.imageEdges + row + x, masked);
            const __m128i cadStays = mark16(planes.cadEdges + row + x, masked);
            const __m128i old = load(outline + x);
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(outline + x),
                _mm_or_si128(_mm_andnot_si128(cadStays, old), _mm_and_si128(cadStays, interior)));
            any = _mm_or_si128(any, _mm_or_si128(imageStays, cadStays));
        }
        if (_mm_movemask_epi8(any) != 0) found = true;
        for (; x < w - 1; ++x) {
            const uint8_t mask = planes.alignedMask[row + x];
            uint8_t* ie = planes.imageEdges + row + x;
            // markEdgePixel does not look at the pixel's own value, so this test has to come
            // first: an empty pixel under the mask would otherwise become 128.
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
