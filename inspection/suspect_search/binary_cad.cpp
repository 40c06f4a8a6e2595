#include "inspection/suspect_search/binary_cad.h"

#include <cstring>

#include "imaging/numeric.h"
#include "imaging/seed_fill.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

constexpr int kBlock = 6;
constexpr int64_t kMostHoleBlocks = 2777;
constexpr uint8_t kHole = 1, kOpenBackground = 128, kFeature = 255;

// The value a region of code p turns into, or -1 when it stays.
int conversionOf(uint8_t p, uint8_t left) {
    switch (p) {
        case kCadBackground:
        case kCadBackgroundNearPads:
            return 0;
        case kCadRectangularPad:
        case kCadLine:
        case kCadCircularPad:
            return 255;
        case kCadEmpty:
        case kCadSpecialZone:
        case 255:
            return -1;
        default:
            return left == 0 ? 0 : left == 255 ? 255 : -1;
    }
}

}  // namespace

void makeBinaryCadCopy(const uint8_t* cad, uint8_t* copy, int width, int stride, int height) {
    if (width < 1 || height < 1) return;
    std::memcpy(copy, cad, imaging::imageBytes(stride, height));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = copy + imaging::pixelOffset(0, y, stride);
        for (int x = 1; x < width; ++x) {
            const int v = conversionOf(row[x], row[x - 1]);
            if (v >= 0) imaging::seedFillGray8Large(copy, width, stride, height, x, y, v);
        }
    }
}

bool isHoleRegion(int64_t n, int spanX, int spanY, int mapWidth, int mapHeight) {
    if (spanY + 1 == mapHeight || spanX + 1 == mapWidth) return false;
    if (n > kMostHoleBlocks) return false;
    const int64_t box = int64_t(spanX) * spanY;
    // The quotient of an empty box is infinite, which passes.
    return box == 0 || static_cast<float>(n) / static_cast<float>(box) >= 0.5f;
}

void markHoleBlocks(uint8_t* copy, int width, int stride, int height, uint8_t* blocks,
                    int16_t* stack) {
    const int bw = width / kBlock, bh = height / kBlock;
    if (bw < 1 || bh < 1) return;
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            int sum = 0;
            for (int y = by * kBlock; y < (by + 1) * kBlock; ++y) {
                const uint8_t* p = copy + imaging::pixelOffset(bx * kBlock, y, stride);
                for (int k = 0; k < kBlock; ++k) sum += p[k];
            }
            blocks[size_t(by) * bw + bx] = sum / (kBlock * kBlock) < 128 ? 0 : kFeature;
        }
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            if (blocks[size_t(by) * bw + bx] != 0) continue;
            imaging::RegionBounds b{};
            const int n = imaging::seedFillGray8(stack, blocks, bw, bw, bh, bx, by, kHole, &b);
            if (n < 1) continue;  // a map too large for the int16 fill stays as it is
            if (!isHoleRegion(n, b.maxX - b.minX, b.maxY - b.minY, bw, bh))
                imaging::seedFillGray8(stack, blocks, bw, bw, bh, bx, by, kOpenBackground, nullptr);
        }
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            if (blocks[size_t(by) * bw + bx] != kHole) continue;
            for (int y = by * kBlock; y < (by + 1) * kBlock; ++y) {
                uint8_t* p = copy + imaging::pixelOffset(bx * kBlock, y, stride);
                for (int k = 0; k < kBlock; ++k)
                    if (p[k] == 0) p[k] = kHole;
            }
        }
}

}  // namespace tarvik
