#include "inspection/masks/polygon_mask.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <vector>

#include "base/numeric.h"
#include "imaging/affine3.h"
#include "inspection/masks/fill_polygon.h"

namespace tarvik {

namespace {

constexpr int kBlockSide = 3;
constexpr int kBlockSumThreshold = 9 * 128;  // a block mean of at least 128
constexpr uint8_t kSet = 255;

// The map from downscaled host coordinates into the mask: the shift by
// -(tx, ty) / 3, the rotation by -angleDeg and the shift to the mask's centre,
// each composed onto the one before.
void polygonTransform(float tx, float ty, float angleDeg, int w3, int h3, double m[9]) {
    double step[9];
    imaging::matIdentity3(m);
    const float shiftX = tx / -3.0f;
    const float shiftY = ty / -3.0f;
    imaging::matTranslate3(shiftX, shiftY, step);
    imaging::matMultiply3(step, m, m);
    const float angleRad = angleDeg / -180.0f * 3.1415925f;
    imaging::matRotate3(angleRad, step);
    imaging::matMultiply3(step, m, m);
    const float centreX = static_cast<float>(w3) * 0.5f;
    const float centreY = static_cast<float>(h3) * 0.5f;
    imaging::matTranslate3(centreX, centreY, step);
    imaging::matMultiply3(step, m, m);
}

// mask(x3, y3) = 255 when the 3x3 block of img at (3 x3, 3 y3) sums to at
// least kBlockSumThreshold, else 0. Column sums of each block row come first,
// so every pixel is read once.
void blockMask(const uint8_t* img, int stride, int w3, int h3, uint8_t* mask,
               std::vector<uint16_t>& columnSums) {
    const int columns = kBlockSide * w3;
    for (int y3 = 0; y3 < h3; ++y3) {
        const uint8_t* r0 = img + imaging::pixelOffset(0, kBlockSide * y3, stride);
        const uint8_t* r1 = r0 + stride;
        const uint8_t* r2 = r1 + stride;
        for (int x = 0; x < columns; ++x)
            columnSums[x] = static_cast<uint16_t>(r0[x] + r1[x] + r2[x]);
        uint8_t* out = mask + static_cast<size_t>(y3) * w3;
        for (int x3 = 0; x3 < w3; ++x3) {
            const int sum = columnSums[3 * x3] + columnSums[3 * x3 + 1] + columnSums[3 * x3 + 2];
            out[x3] = sum >= kBlockSumThreshold ? kSet : 0;
        }
    }
}

// Maps c vertices into the mask, rounding half up by truncation after adding
// 0.5. Returns false when a vertex lands beyond the int32 range (or the map
// is not finite): such a polygon has no place in the mask.
bool mapPolygon(const int32_t* pts, int c, const double m[9], int32_t* out) {
    for (size_t i = 0; i < static_cast<size_t>(c); ++i) {
        const double v[3] = {static_cast<double>(pts[2 * i] / kBlockSide),
                             static_cast<double>(pts[2 * i + 1] / kBlockSide), 1.0};
        double q[3];
        imaging::matApply3(q, m, v);
        int x, y;
        if (!imaging::truncToInt(q[0] + 0.5, x) || !imaging::truncToInt(q[1] + 0.5, y))
            return false;
        out[2 * i] = x;
        out[2 * i + 1] = y;
    }
    return true;
}

// Whether the box of the mapped vertices meets the mask.
bool boxMeetsMask(const int32_t* v, int c, int w3, int h3) {
    int32_t maxX = 0, maxY = 0, minX = INT32_MAX, minY = INT32_MAX;
    for (size_t i = 0; i < static_cast<size_t>(c); ++i) {
        maxX = std::max(maxX, v[2 * i]);
        minX = std::min(minX, v[2 * i]);
        maxY = std::max(maxY, v[2 * i + 1]);
        minY = std::min(minY, v[2 * i + 1]);
    }
    return maxX > 0 && minX < w3 && minY < h3 && maxY > 0;
}

int largestPolygon(const PolygonSet& set) {
    int largest = 0;
    for (int i = 0; i < set.count; ++i) largest = std::max(largest, set.counts[i]);
    return largest;
}

// The scratch of one call, allocated in full before the image is touched.
struct MaskScratch {
    std::vector<uint8_t> mask, work, row;
    std::vector<int16_t> stack;
    std::vector<int32_t> vertices;
    std::vector<uint16_t> columnSums;

    MaskScratch(int width, int w3, int h3, int largest)
        : mask(static_cast<size_t>(w3) * h3),
          work(mask.size()),
          row(static_cast<size_t>(width)),
          stack(2 * mask.size()),
          vertices(2 * static_cast<size_t>(largest)),
          columnSums(static_cast<size_t>(kBlockSide) * w3) {}
};

void fillPolygonSet(const PolygonSet& set, int value, const double m[9], int w3, int h3,
                    MaskScratch& s) {
    size_t start = 0;  // in int32 entries
    for (int i = 0; i < set.count; ++i) {
        const int c = set.counts[i];
        const int32_t* pts = set.points + start;
        start += 2 * static_cast<size_t>(c);
        if (c < 3) continue;
        if (!mapPolygon(pts, c, m, s.vertices.data())) continue;
        if (!boxMeetsMask(s.vertices.data(), c, w3, h3)) continue;
        fillPolygon(s.stack.data(), s.work.data(), s.mask.data(), w3, w3, h3, s.vertices.data(), c,
                    value);
    }
}

// Writes the mask over the image at full size, one expanded mask row per
// block row.
void writeBack(const std::vector<uint8_t>& mask, int w3, int h3, uint8_t* img, int width,
               int stride, int height, std::vector<uint8_t>& row) {
    int expanded = -1;
    for (int y = 0; y < height; ++y) {
        const int y3 = std::min(y / kBlockSide, h3 - 1);
        if (y3 != expanded) {
            const uint8_t* m = mask.data() + static_cast<size_t>(y3) * w3;
            for (int x = 0; x < width; ++x)
                row[x] = m[std::min(x / kBlockSide, w3 - 1)] != 0 ? kSet : 0;
            expanded = y3;
        }
        std::memcpy(img + imaging::pixelOffset(0, y, stride), row.data(),
                    static_cast<size_t>(width));
    }
}

}  // namespace

void getMaskGray(const PolygonSet& black, const PolygonSet& white, uint8_t* img, int width,
                 int stride, int height, float tx, float ty, float angleDeg) {
    const int w3 = width / kBlockSide, h3 = height / kBlockSide;
    if (w3 < 1 || h3 < 1) return;
    MaskScratch scratch(width, w3, h3, std::max(largestPolygon(black), largestPolygon(white)));

    double m[9];
    polygonTransform(tx, ty, angleDeg, w3, h3, m);
    blockMask(img, stride, w3, h3, scratch.mask.data(), scratch.columnSums);
    fillPolygonSet(black, 0, m, w3, h3, scratch);
    fillPolygonSet(white, kSet, m, w3, h3, scratch);
    writeBack(scratch.mask, w3, h3, img, width, stride, height, scratch.row);
}

}  // namespace tarvik
