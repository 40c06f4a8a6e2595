/*
 * Takes differences of neighbouring pixels in an 8-bit image with four small kernels and stores
 * them as two signed planes. Every operator first calls clearPlanes, which checks the arguments
 * and zeroes both outputs; a false result ends the call. The row loops then overwrite the pixels
 * whose whole kernel fits inside the image. Source and output planes must be three separate
 * buffers, because the clearing happens before the source is read.
 */
#include "gradients.h"

#include <cstring>

#include "base/numeric.h"

// Every row loop below reads three (or two) source rows and writes two
// output rows with no aliasing, so the compiler vectorises it; the integer
// divisions by constants become shifts and multiplies that truncate toward
// zero like the division itself.

namespace imaging {

namespace {

// The size test comes before imageBytes, so no zero or negative size reaches it. An image too
// small for the kernel still returns true and ends up with all-zero planes.
bool clearPlanes(int16_t* gx, int16_t* gy, const uint8_t* src, int width, int height) {
    if (gx == nullptr || gy == nullptr || src == nullptr || width < 1 || height < 1) return false;
    const size_t n = imageBytes(width, height);
    std::memset(gx, 0, n * sizeof(int16_t));
    std::memset(gy, 0, n * sizeof(int16_t));
    return true;
}

}  // namespace

void gradient2x2(int16_t* __restrict gx, int16_t* __restrict gy, const uint8_t* __restrict src,
                 int width, int height) {
    if (!clearPlanes(gx, gy, src, width, height)) return;
    for (int y = 0; y + 1 < height; ++y) {
        const uint8_t* a = src + pixelOffset(0, y, width);
        const uint8_t* b = a + width;
        int16_t* ox = gx + pixelOffset(0, y, width);
        int16_t* oy = gy + pixelOffset(0, y, width);
        for (int x = 0; x + 1 < width; ++x) {
            const int dx = a[x + 1] + b[x + 1] - a[x] - b[x];
            const int dy = b[x] + b[x + 1] - a[x] - a[x + 1];
            // Division rounds both signs alike: 3 / 2 gives 1 and -3 / 2 gives -1, where a right
            // shift would give -2.
            ox[x] = int16_t(dx / 2);
            oy[x] = int16_t(dy / 2);
        }
    }
}

void gradientSobel(int16_t* __restrict gx, int16_t* __restrict gy, const uint8_t* __restrict src,
                   int width, int height) {
    if (!clearPlanes(gx, gy, src, width, height)) return;
    // Starting at 1 keeps row y - 1 inside the image.
    for (int y = 1; y + 1 < height; ++y) {
        const uint8_t* t = src + pixelOffset(0, y - 1, width);
        const uint8_t* m = t + width;
        const uint8_t* b = m + width;
        int16_t* ox = gx + pixelOffset(0, y, width);
        int16_t* oy = gy + pixelOffset(0, y, width);
        for (int x = 1; x + 1 < width; ++x) {
            const int dx =
                (t[x + 1] + 2 * m[x + 1] + b[x + 1]) - (t[x - 1] + 2 * m[x - 1] + b[x - 1]);
            const int dy = (b[x - 1] + 2 * b[x] + b[x + 1]) - (t[x - 1] + 2 * t[x] + t[x + 1]);
            // A step from 0 to 255 sums to 4 * 255 = 1020, and dividing by 4 brings it back to
            // 255.
            ox[x] = int16_t(dx / 4);
            oy[x] = int16_t(dy / 4);
        }
    }
}

void gradientPrewitt(int16_t* __restrict gx, int16_t* __restrict gy, const uint8_t* __restrict src,
                     int width, int height) {
    if (!clearPlanes(gx, gy, src, width, height)) return;
    for (int y = 1; y + 1 < height; ++y) {
        const uint8_t* t = src + pixelOffset(0, y - 1, width);
        const uint8_t* m = t + width;
        const uint8_t* b = m + width;
        int16_t* ox = gx + pixelOffset(0, y, width);
        int16_t* oy = gy + pixelOffset(0, y, width);
        for (int x = 1; x + 1 < width; ++x) {
            const int dx = (t[x + 1] + m[x + 1] + b[x + 1]) - (t[x - 1] + m[x - 1] + b[x - 1]);
            // With 0 above and 90 below this gives -270 / 3 = -90, where gradientSobel gives 360 /
            // 4 = 90.
            const int dy = (t[x - 1] + t[x] + t[x + 1]) - (b[x - 1] + b[x] + b[x + 1]);
            ox[x] = int16_t(dx / 3);
            oy[x] = int16_t(dy / 3);
        }
    }
}

void gradientRoberts(int16_t* __restrict gx, int16_t* __restrict gy, const uint8_t* __restrict src,
                     int width, int height) {
    if (!clearPlanes(gx, gy, src, width, height)) return;
    for (int y = 0; y + 1 < height; ++y) {
        const uint8_t* a = src + pixelOffset(0, y, width);
        const uint8_t* b = a + width;
        int16_t* ox = gx + pixelOffset(0, y, width);
        int16_t* oy = gy + pixelOffset(0, y, width);
        for (int x = 0; x + 1 < width; ++x) {
            // Single differences already fit the range, so nothing is divided. Both follow
            // diagonals: two rows of 10, 20 give -10 here and 10 in oy.
            ox[x] = int16_t(a[x] - b[x + 1]);
            oy[x] = int16_t(a[x + 1] - b[x]);
        }
    }
}

}  // namespace imaging
