/*
 * Refines the coarse registration on blurred copies of the CAD and the image. blurForRegistration
 * prepares the copies and column sets, refineAtFullScale searches over them for the best centre,
 * and clampCentre pulls that centre into the CAD before the origin is derived from it.
 */
#include "inspection/suspect_search/full_scale_registration.h"

#include <cstring>

#include "base/numeric.h"
#include "imaging/box_blur.h"
#include "inspection/suspect_search/positions.h"

namespace tarvik {

// The result points into cadPlane and imagePlane, so both must outlive it and stay unchanged while
// it is in use.
BlurredImages blurForRegistration(const SuspectSearch& search, uint8_t* cadPlane,
                                  uint8_t* imagePlane) {
    const SuspectSearchCall& c = search.call;
    std::memcpy(cadPlane, search.prepared.binaryCad, imaging::imageBytes(c.cadStride, c.cadHeight));
    imaging::boxBlurGray(cadPlane, c.cadWidth, c.cadStride, c.cadHeight, 3);
    std::memcpy(imagePlane, search.prepared.packedImage,
                imaging::imageBytes(c.imgWidth, c.imgHeight));
    imaging::boxBlurGray(imagePlane, c.imgWidth, c.imgWidth, c.imgHeight, 3);
    BlurredImages b;
    b.cad = cadPlane;
    b.image = imagePlane;
    b.cadColumns.build(cadPlane, c.cadWidth, c.cadStride, c.cadHeight);
    b.maskColumns.build(c.cadMask, c.cadWidth, c.cadStride, c.cadHeight);
    return b;
}

void refineAtFullScale(const SuspectSearch& search, const BlurredImages& blurred, int DX, int DY,
                       Registration* out) {
    const SuspectSearchCall& c = search.call;
    struct Pass {
        int range, step;
    };
    const QuadrantScorer quadrants(blurred.cadColumns, c.cadWidth, c.cadHeight, blurred.image,
                                   c.imgMask, c.imgStride, c.imgWidth, c.imgWidth, c.imgHeight);
    // Carried over from the coarse pass to the fine one, which therefore moves the centre just for
    // a strictly better score. Ties keep the first offset visited, and if nothing scores above 0
    // the start position stands.
    float best = 0;
    // Steps of 3 leave gaps of two positions, which the fine range of 2 covers. Together they
    // reach 14 pixels each way.
    for (const Pass pass : {Pass{12, 3}, Pass{2, 1}}) {
        int bx = 0, by = 0;
        for (int ox = -pass.range; ox <= pass.range; ox += pass.step)
            for (int oy = -pass.range; oy <= pass.range; oy += pass.step) {
                const float s = static_cast<float>(
                    quadrants.score(c.cadWidth / 2 + DX + ox, c.cadHeight / 2 + DY + oy));
                if (s > best) {
                    best = s;
                    bx = ox;
                    by = oy;
                }
            }
        DX += bx;
        DY += by;
    }
    out->centreX = DX + c.cadWidth / 2;
    out->centreY = DY + c.cadHeight / 2;
    clampCentre(c.cadWidth, c.cadHeight, search.settings.verticalMargin, out);
    out->origin[0] = truncatedPosition(out->centreX - out->halfWidth);
    out->origin[1] = truncatedPosition(out->centreY - out->halfHeight);
    // Measured at the centre found by the search, before any clamping.
    out->score = best;
}

// For example, with cadWidth 200 and halfWidth 50, a centreX of 60 moves to 66, so the image
// starts at column 16; a centreX of 140 moves to 133.
void clampCentre(int cadWidth, int cadHeight, int verticalMargin, Registration* r) {
    const double hw = r->halfWidth, hh = r->halfHeight, vm = verticalMargin;
    if (r->centreX - hw <= 15) r->centreX = truncatedPosition(hw + 16);
    if (r->centreY - hh <= vm) r->centreY = truncatedPosition(vm + 1 + hh);
    if (r->centreX + hw >= double(cadWidth) - 16)
        r->centreX = truncatedPosition((double(cadWidth) - 17) - hw);
    if (r->centreY + hh >= double(cadHeight) - vm - 1)
        r->centreY = truncatedPosition((double(cadHeight) - vm - 2) - hh);
}

}  // namespace tarvik
