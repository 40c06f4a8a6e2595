#include "canny_edges.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "base/numeric.h"
#include "box_blur.h"
#include "gradients.h"
#include "otsu_threshold.h"

namespace imaging {

namespace {

// The 8 neighbour offsets of a direction sector s; a pixel is compared with
// the neighbours at s and at (s + 4) mod 8.
constexpr int kSectorDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kSectorDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};

// The order in which a trace looks for its next pixel.
constexpr int kTraceDx[8] = {0, -1, 1, 0, 1, 1, -1, -1};
constexpr int kTraceDy[8] = {1, 0, 0, -1, 1, -1, -1, 1};

void computeGradients(int op, int16_t* gx, int16_t* gy, const uint8_t* blurred, const uint8_t* src,
                      int width, int height) {
    switch (op) {
        case kCanny2x2:
            gradient2x2(gx, gy, blurred, width, height);
            break;
        case kCannySobel:
            gradientSobel(gx, gy, blurred, width, height);
            break;
        case kCannyRoberts:
            gradientRoberts(gx, gy, src, width, height);
            break;
        default:
            gradientPrewitt(gx, gy, src, width, height);
            break;
    }
}

// magnitude = min(|gx| + |gy|, 255), 0 outside the mask.
void computeMagnitudes(uint8_t* __restrict magnitude, const int16_t* __restrict gx,
                       const int16_t* __restrict gy, const uint8_t* __restrict mask, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const int sum = std::abs(int(gx[i])) + std::abs(int(gy[i]));
        magnitude[i] = uint8_t(sum < 255 ? sum : 255);
    }
    if (mask != nullptr)
        for (size_t i = 0; i < n; ++i)
            if (mask[i] == 0) magnitude[i] = 0;
}

// kept = magnitude with every interior pixel that is smaller than one of its
// two neighbours along the gradient set to 0; all pixels are judged on the
// unsuppressed magnitudes. The two neighbours of sector s lie at +-offset[s].
void suppressNonMaxima(uint8_t* __restrict kept, const uint8_t* __restrict magnitude,
                       const int16_t* gx, const int16_t* gy, int width, int height) {
    std::memcpy(kept, magnitude, imageBytes(width, height));
    ptrdiff_t offset[8];
    for (int s = 0; s < 8; ++s) offset[s] = pixelOffset(kSectorDx[s], kSectorDy[s], width);
    for (int y = 1; y + 1 < height; ++y) {
        const ptrdiff_t row = pixelOffset(0, y, width);
        for (int x = 1; x + 1 < width; ++x) {
            const ptrdiff_t i = row + x;
            const uint8_t m = magnitude[i];
            const ptrdiff_t o = offset[cannyDirectionSector(gx[i], gy[i])];
            const uint8_t a = magnitude[i + o];
            const uint8_t b = magnitude[i - o];
            const uint8_t larger = a > b ? a : b;
            kept[i] = m < larger ? 0 : m;
        }
    }
}

// Follows one path from a strong pixel: each step marks the current pixel,
// takes it out of the weak and strong sets (kept = 0) and moves to the first
// strong neighbour, or failing that the first weak one.
int64_t trace(uint8_t* kept, uint8_t* edges, int width, int height, int x, int y, int low,
              int high) {
    int64_t marked = 0;
    for (;;) {
        const ptrdiff_t i = pixelOffset(x, y, width);
        edges[i] = 1;
        kept[i] = 0;
        ++marked;
        int strong = -1, weak = -1;
        for (int k = 0; k < 8 && strong < 0; ++k) {
            const int nx = x + kTraceDx[k], ny = y + kTraceDy[k];
            if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
            const int v = kept[pixelOffset(nx, ny, width)];
            if (v > high)
                strong = k;
            else if (v > low && weak < 0)
                weak = k;
        }
        const int next = strong >= 0 ? strong : weak;
        if (next < 0) return marked;
        x += kTraceDx[next];
        y += kTraceDy[next];
    }
}

}  // namespace

// The sector is the angle in degrees (with pi taken
// as 3.14159), shifted by 180 and by half a sector, counted in 45-degree
// sectors: ((int)(atan2f(gy, gx) / 3.14159f * 180 + 180 + 22.5) / 45) % 8.
// The sector borders lie at odd multiples of 22.5 degrees, where tan is
// irrational, and no gradient of components within -255..255 comes within
// 5e-4 degrees of one, far more than the float formula's error (and its
// slightly short pi) moves a border. So the exact integer test below gives
// the formula's sector for every gradient an operator can produce (the
// tests check all of them), at a fraction of the cost of atan2f.
int cannyDirectionSector(int gx, int gy) {
    // Branch-free, as noise gives gradients of every direction: the table
    // is indexed by (near the x axis, near the y axis, gx > 0, gy > 0).
    static constexpr int8_t kSector[16] = {1, 7, 3, 5, 2, 6, 2, 6, 0, 0, 4, 4, 0, 0, 4, 4};
    const int a = gx < 0 ? -gx : gx;
    const int b = gy < 0 ? -gy : gy;
    const int s2 = (a + b) * (a + b);
    const int nearX = s2 < 2 * a * a;  // within 22.5 degrees of the x axis
    const int nearY = s2 < 2 * b * b;  // within 22.5 degrees of the y axis
    const int index = nearX * 8 + nearY * 4 + (gx > 0) * 2 + (gy > 0);
    return (a | b) != 0 ? kSector[index] : 4;  // atan2f(0, 0) is 0
}

int detectEdgesCanny(int op, const uint8_t* src, uint8_t* edges, int width, int height,
                     int blurRadius, int high, const uint8_t* mask) {
    if (src == nullptr || edges == nullptr || width < 1 || height < 1) return 0;
    const size_t n = imageBytes(width, height);
    if (op < kCanny2x2 || op > kCannyPrewitt) {
        std::memset(edges, 0, n);
        return 0;
    }
    // One block: the gx and gy planes, the source copy and one byte plane.
    // Once the gradients are formed, the copy's bytes hold the magnitudes and
    // the byte plane the suppressed magnitudes, which also serve as the weak
    // and strong flags (a traced pixel is taken out by setting it to 0).
    if (n > SIZE_MAX / 6) throw std::bad_alloc();
    std::unique_ptr<uint8_t[]> work(new uint8_t[6 * n]);
    int16_t* gx = reinterpret_cast<int16_t*>(work.get());
    int16_t* gy = gx + n;
    uint8_t* copy = work.get() + 4 * n;
    uint8_t* kept = copy + n;

    const bool readsCopy = op == kCanny2x2 || op == kCannySobel;
    if (readsCopy) {
        std::memcpy(copy, src, n);
        if (blurRadius > 0) boxBlurGray(copy, width, width, height, blurRadius);
    }
    computeGradients(op, gx, gy, copy, src, width, height);

    uint8_t* magnitude = copy;
    computeMagnitudes(magnitude, gx, gy, mask, n);
    suppressNonMaxima(kept, magnitude, gx, gy, width, height);

    if (high <= 0) high = otsuThreshold(kept, width, width, height, mask);
    int low = 0;
    truncToInt(high * 0.4, low);

    // Written only now, after the last allocation (the blur's) has been had.
    std::memset(edges, 0, n);

    int64_t count = 0;
    for (int y = 0; y < height; ++y) {
        const ptrdiff_t row = pixelOffset(0, y, width);
        for (int x = 0; x < width; ++x)
            if (kept[row + x] > high) count += trace(kept, edges, width, height, x, y, low, high);
    }
    return count < INT32_MAX ? static_cast<int>(count) : INT32_MAX;
}

}  // namespace imaging
