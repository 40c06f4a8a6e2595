/*
 * Blanks the parts of a region image that a rotated rectangle does not cover, provided the
 * region's corners fall on both sides of it. The corner test needs the rectangle in the shared
 * frame, the fill needs it in the image's own, so the shift has to come between the two. The fill
 * marks a separate plane, and img is written only in the last loop, after each early return and
 * allocation.
 */
#include "inspection/masks/region_clearing.h"

#include <cstddef>
#include <vector>

#include "base/numeric.h"
#include "imaging/fitting.h"
#include "inspection/masks/fill_polygon.h"
#include "inspection/masks/point_in_polygon.h"

namespace tarvik {

namespace {

constexpr uint8_t kKeep = 255;

// The rectangle's corners, turned about its centre and truncated to whole
// pixels; false when one of them is not finite or beyond the int32 range.
bool rectangleCorners(int cx, int cy, int rectW, int rectH, float angleDeg, int32_t out[8]) {
    // Integer halves drop an odd pixel: rectW 5 gives halfW 2, so an unturned rectangle about cx
    // 10 has its corners at x 8 and 12.
    const int halfW = rectW / 2, halfH = rectH / 2;
    const int cornerX[4] = {-halfW, halfW, halfW, -halfW};
    const int cornerY[4] = {-halfH, -halfH, halfH, halfH};
    for (int k = 0; k < 4; ++k) {
        double x = cornerX[k], y = cornerY[k];
        imaging::rotateVector(&x, &y, angleDeg);
        if (!imaging::truncToInt(cx + x, out[2 * k]) ||
            !imaging::truncToInt(cy + y, out[2 * k + 1]))
            return false;
    }
    return true;
}

int regionCornersInside(const int32_t rect[8], int roiX, int roiY, int roiW, int roiH) {
    const double left = roiX, top = roiY;
    // Added in 64 bits, since roiX + roiW may overflow an int.
    const double right = static_cast<double>(static_cast<int64_t>(roiX) + roiW);
    const double bottom = static_cast<double>(static_cast<int64_t>(roiY) + roiH);
    const double xs[4] = {left, right, right, left};
    const double ys[4] = {top, top, bottom, bottom};
    int inside = 0;
    for (int k = 0; k < 4; ++k) inside += pointInPolygon(xs[k], ys[k], 4, rect);
    return inside;
}

// Moves the corners into the region image's frame; false when one leaves the
// int32 range.
bool shiftCorners(int32_t rect[8], int roiX, int roiY) {
    // A failure can leave rect partly shifted, so the caller must not use it afterwards.
    for (int k = 0; k < 4; ++k) {
        const int64_t x = static_cast<int64_t>(rect[2 * k]) - roiX;
        const int64_t y = static_cast<int64_t>(rect[2 * k + 1]) - roiY;
        if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return false;
        rect[2 * k] = static_cast<int32_t>(x);
        rect[2 * k + 1] = static_cast<int32_t>(y);
    }
    return true;
}

}  // namespace

void ZeroOutboundGray(uint8_t* img, int width, int stride, int height, int cx, int cy, int rectW,
                      int rectH, float angleDeg, int roiX, int roiY, int roiW, int roiH) {
    int32_t rect[8];
    if (!rectangleCorners(cx, cy, rectW, rectH, angleDeg, rect)) return;
    const int inside = regionCornersInside(rect, roiX, roiY, roiW, roiH);
    // A rectangle lying strictly within the region contains none of the region's corners, so it
    // counts 0 and img stays as it is.
    if (inside == 0 || inside == 4) return;
    if (!shiftCorners(rect, roiX, roiY)) return;

    const size_t bytes = imaging::imageBytes(stride, height);
    // keep must start at 0: the fill does not touch outline or outside pixels, and the loop below
    // clears whatever is still 0.
    std::vector<uint8_t> keep(bytes, 0), work(bytes);
    std::vector<int16_t> stack(2 * static_cast<size_t>(width) * static_cast<size_t>(height));
    fillPolygon(stack.data(), work.data(), keep.data(), width, stride, height, rect, 4, kKeep);
    for (size_t i = 0; i < bytes; ++i)
        if (keep[i] == 0) img[i] = 0;
}

}  // namespace tarvik
