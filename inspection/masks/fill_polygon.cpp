#include "inspection/masks/fill_polygon.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/numeric.h"
#include "imaging/seed_fill.h"
#include "inspection/masks/point_in_polygon.h"

namespace tarvik {

namespace {

struct Plane {
    uint8_t* pixels;
    int width, stride, height;
};

// True when the line through the edge passes the image by: the cross products
// at the four image corners all have the same strict sign.
bool lineMissesImage(const Plane& work, int64_t x0, int64_t y0, int64_t dx, int64_t dy) {
    const float fdx = static_cast<float>(dx), fdy = static_cast<float>(dy);
    const int64_t right = work.width - 1, bottom = work.height - 1;
    const int64_t cornersX[4] = {0, 0, right, right};
    const int64_t cornersY[4] = {0, bottom, 0, bottom};
    int positive = 0, negative = 0;
    for (int k = 0; k < 4; ++k) {
        const float c =
            static_cast<float>(cornersY[k] - y0) * fdx - static_cast<float>(cornersX[k] - x0) * fdy;
        positive += c > 0.0f;
        negative += c < 0.0f;
    }
    return positive == 4 || negative == 4;
}

// Draws the edge into the work plane along its longer axis, one pixel per
// step, over the part of that axis inside the image only. Returns whether the
// edge counts as drawn, i.e. was not rejected as passing the image by.
// Coordinates are widened to 64 bits so that differences of far-away
// vertices cannot overflow.
bool drawEdge(const Plane& work, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    if ((x0 < 0 && x1 < 0) || (x0 >= work.width && x1 >= work.width) || (y0 < 0 && y1 < 0) ||
        (y0 >= work.height && y1 >= work.height))
        return false;
    const int64_t dx = x1 - x0, dy = y1 - y0;
    if (lineMissesImage(work, x0, y0, dx, dy)) return false;

    const int64_t absDx = dx < 0 ? -dx : dx, absDy = dy < 0 ? -dy : dy;
    if (absDx > absDy) {
        const int64_t from = std::max<int64_t>(std::min(x0, x1), 0);
        const int64_t to = std::min<int64_t>(std::max(x0, x1), work.width - 1);
        for (int64_t x = from; x <= to; ++x) {
            int y;
            const double t =
                static_cast<double>(x - x0) * static_cast<double>(dy) / static_cast<double>(dx) +
                static_cast<double>(y0);
            if (!imaging::truncToInt(t, y) || y < 0 || y >= work.height) continue;
            work.pixels[imaging::pixelOffset(static_cast<int>(x), y, work.stride)] =
                kPolygonOutline;
        }
    } else if (absDy != 0) {  // a zero-length edge draws nothing
        const int64_t from = std::max<int64_t>(std::min(y0, y1), 0);
        const int64_t to = std::min<int64_t>(std::max(y0, y1), work.height - 1);
        for (int64_t y = from; y <= to; ++y) {
            int x;
            const double t =
                static_cast<double>(y - y0) * static_cast<double>(dx) / static_cast<double>(dy) +
                static_cast<double>(x0);
            if (!imaging::truncToInt(t, x) || x < 0 || x >= work.width) continue;
            work.pixels[imaging::pixelOffset(x, static_cast<int>(y), work.stride)] =
                kPolygonOutline;
        }
    }
    return true;
}

// Floods every region the outline left unvisited, with the inside or the
// outside value as the polygon test says for its first pixel in row order.
void classifyRegions(int16_t* stack, const Plane& work, const int32_t* pts, int n) {
    for (int y = 0; y < work.height; ++y) {
        uint8_t* row = work.pixels + imaging::pixelOffset(0, y, work.stride);
        uint8_t* p = row;
        uint8_t* const end = row + work.width;
        while ((p = static_cast<uint8_t*>(std::memchr(p, kPolygonUnvisited, end - p)))) {
            const int x = static_cast<int>(p - row);
            const int value = pointInPolygon(x, y, n, pts) ? kPolygonInside : kPolygonOutside;
            imaging::seedFillGray8(stack, work.pixels, work.width, work.stride, work.height, x, y,
                                   value, nullptr);
        }
    }
}

}  // namespace

void fillPolygon(int16_t* stack, uint8_t* work, uint8_t* target, int width, int stride, int height,
                 const int32_t* pts, int n, int value) {
    const Plane plane{work, width, stride, height};
    std::memset(work, kPolygonUnvisited, imaging::imageBytes(stride, height));
    bool drawn = false;
    for (int i = 0; i < n; ++i) {
        const int32_t* a = pts + 2 * static_cast<size_t>(i);
        const int32_t* b = i + 1 == n ? pts : a + 2;
        if (drawEdge(plane, a[0], a[1], b[0], b[1])) drawn = true;
    }
    const uint8_t fill = static_cast<uint8_t>(value);
    if (!drawn) {
        // Nothing of the outline crosses the image: it is all in or all out.
        if (pointInPolygon(0.0, 0.0, n, pts))
            std::memset(target, fill, imaging::imageBytes(stride, height));
        return;
    }
    classifyRegions(stack, plane, pts, n);
    for (int y = 0; y < height; ++y) {
        const uint8_t* w = work + imaging::pixelOffset(0, y, stride);
        uint8_t* t = target + imaging::pixelOffset(0, y, stride);
        for (int x = 0; x < width; ++x)
            if (w[x] == kPolygonInside) t[x] = fill;
    }
}

}  // namespace tarvik
