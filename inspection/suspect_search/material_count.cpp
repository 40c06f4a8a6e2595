/*
 * Counts set pixels outside the mask, first within the margin band and, if those suffice, over the
 * rest of the image too, adding up disjoint rectangles.
 */
#include "inspection/suspect_search/material_count.h"

#include "base/numeric.h"

namespace tarvik {

namespace {

constexpr int64_t kFewestInside = 31;

// Ranges are half-open, so a margin of 0 makes the outer bands empty and they count 0.
int64_t countRect(const uint8_t* img, const uint8_t* mask, int stride, int x0, int x1, int y0,
                  int y1) {
    int64_t n = 0;
    for (int y = y0; y < y1; ++y) {
        const ptrdiff_t row = imaging::pixelOffset(0, y, stride);
        const uint8_t* p = img + row;
        const uint8_t* m = mask + row;
        int inRow = 0;
        for (int x = x0; x < x1; ++x) inRow += (p[x] != 0) & (m[x] == 0);
        n += inRow;
    }
    return n;
}

}  // namespace

MaterialCount countUnmaskedMaterial(const uint8_t* img, const uint8_t* imgMask, int width,
                                    int stride, int height, int margin) {
    MaterialCount c;
    // A margin that leaves no inner rows, such as 10 on a height of 20, returns with enough false
    // and both counts 0.
    if (static_cast<int64_t>(margin) >= static_cast<int64_t>(height) - margin) return c;
    const int top = margin, bottom = height - margin;  // rows top .. bottom - 1
    if (static_cast<int64_t>(width) - margin <= margin) return c;
    const int left = margin, right = width - margin;
    c.inside = countRect(img, imgMask, stride, left, right, top, bottom);
    if (c.inside < kFewestInside) return c;
    c.enough = true;
    // The inside band is non-empty, so the four outer bands do not overlap.
    c.whole = c.inside + countRect(img, imgMask, stride, 0, width, 0, top) +
              countRect(img, imgMask, stride, 0, width, bottom, height) +
              countRect(img, imgMask, stride, 0, left, top, bottom) +
              countRect(img, imgMask, stride, right, width, top, bottom);
    return c;
}

}  // namespace tarvik
