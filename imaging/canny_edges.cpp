#include "canny_edges.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "box_blur.h"
#include "gradients.h"
#include "numeric.h"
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

// Direction sector 0..7 of a gradient: the angle in degrees, shifted by 180
// and by half a sector, counted in 45-degree sectors.
int directionSector(int gx, int gy) {
    const float turns = std::atan2(static_cast<float>(gy), static_cast<float>(gx)) / 3.14159f;
    const double degrees = static_cast<double>(turns) * 180.0 + 180.0 + 22.5;
    return (static_cast<int>(degrees) / 45) % 8;
}

void computeGradients(int op, int16_t* gx, int16_t* gy, const uint8_t* blurred,
                      const uint8_t* src, int width, int height) {
    switch (op) {
        case kCanny2x2: gradient2x2(gx, gy, blurred, width, height); break;
        case kCannySobel: gradientSobel(gx, gy, blurred, width, height); break;
        case kCannyRoberts: gradientRoberts(gx, gy, src, width, height); break;
        default: gradientPrewitt(gx, gy, src, width, height); break;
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
// unsuppressed magnitudes. A pixel of magnitude 0 stays 0 either way, so its
// direction is never needed.
void suppressNonMaxima(uint8_t* __restrict kept, const uint8_t* __restrict magnitude,
                       const int16_t* gx, const int16_t* gy, int width, int height) {
    std::memcpy(kept, magnitude, imageBytes(width, height));
    for (int y = 1; y + 1 < height; ++y) {
        const ptrdiff_t row = pixelOffset(0, y, width);
        for (int x = 1; x + 1 < width; ++x) {
            const ptrdiff_t i = row + x;
            const uint8_t m = magnitude[i];
            if (m == 0) continue;
            const int s = directionSector(gx[i], gy[i]);
            const int t = (s + 4) % 8;
            const uint8_t a = magnitude[i + pixelOffset(kSectorDx[s], kSectorDy[s], width)];
            const uint8_t b = magnitude[i + pixelOffset(kSectorDx[t], kSectorDy[t], width)];
            if (m < a || m < b) kept[i] = 0;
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

    std::memset(edges, 0, n);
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
    const int low = static_cast<int>(high * 0.4);

    int64_t count = 0;
    for (int y = 0; y < height; ++y) {
        const ptrdiff_t row = pixelOffset(0, y, width);
        for (int x = 0; x < width; ++x)
            if (kept[row + x] > high) count += trace(kept, edges, width, height, x, y, low, high);
    }
    return count < INT32_MAX ? static_cast<int>(count) : INT32_MAX;
}

}  // namespace imaging
