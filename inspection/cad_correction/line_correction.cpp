#include "inspection/cad_correction/line_correction.h"

#include <emmintrin.h>

#include <cstddef>
#include <map>
#include <memory>

#include "base/numeric.h"
#include "imaging/byte_lanes.h"
#include "imaging/morphology.h"
#include "imaging/seed_fill.h"
#include "imaging/thinning.h"
#include "inspection/cad_correction/sparse_pruning.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

constexpr uint8_t kLineCode = kCadLine;
constexpr uint8_t kNetworkCode = kCadBranchedLine;
constexpr uint8_t kMaskSet = 255;
constexpr int kMinimumSide = 4;
constexpr int kFirstLabel = 2;
constexpr int kLastLabel = 65535;
constexpr int64_t kEndSpacingSquared = 50 * 50;
constexpr int32_t kNetworkEnds = 4;

// 255 where the 2x2 CAD block at (2x, 2y) is all line, else 0.
void buildHalfResolutionMask(const uint8_t* cad, int stride, uint8_t* mask, int halfW, int halfH) {
    const __m128i bothSet = _mm_set1_epi16(-1);
    for (int y = 0; y < halfH; ++y) {
        const uint8_t* top = cad + imaging::pixelOffset(0, 2 * y, stride);
        const uint8_t* bottom = top + stride;
        uint8_t* out = mask + imaging::pixelOffset(0, y, halfW);
        int x = 0;
        // 16 blocks at a time: a block is all line where both 16-bit halves
        // (its top and bottom pair) compare equal in both bytes; the signed
        // pack turns those -1 lanes into 255 and the rest into 0.
        for (; x + 16 <= halfW; x += 16) {
            __m128i pairs[2];
            for (int h = 0; h < 2; ++h) {
                const int at = 2 * x + 16 * h;
                const __m128i lines = _mm_and_si128(imaging::bytesEqual16(top + at, kLineCode),
                                                    imaging::bytesEqual16(bottom + at, kLineCode));
                pairs[h] = _mm_cmpeq_epi16(lines, bothSet);
            }
            static_assert(kMaskSet == 255);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                             _mm_packs_epi16(pairs[0], pairs[1]));
        }
        for (; x < halfW; ++x) {
            const bool line = top[2 * x] == kLineCode && top[2 * x + 1] == kLineCode &&
                              bottom[2 * x] == kLineCode && bottom[2 * x + 1] == kLineCode;
            out[x] = line ? kMaskSet : 0;
        }
    }
}

// Labels the 4-connected components of the plane's 1s with 2, 3, ..., 65535,
// then 2 again, in row-major order of their first pixel.
void labelComponents(int16_t* stack, uint16_t* plane, int halfW, int halfH) {
    int label = kFirstLabel;
    for (int y = 0; y < halfH; ++y) {
        for (int x = 0; x < halfW; ++x) {
            if (plane[imaging::pixelOffset(x, y, halfW)] != 1) continue;
            imaging::seedFillGray16(stack, plane, halfW, halfW, halfH, x, y, label, nullptr);
            label = label == kLastLabel ? kFirstLabel : label + 1;
        }
    }
}

int setNeighbours(const uint8_t* p, ptrdiff_t s) {
    return int(p[-s - 1] != 0) + int(p[-s] != 0) + int(p[-s + 1] != 0) + int(p[-1] != 0) +
           int(p[1] != 0) + int(p[s - 1] != 0) + int(p[s] != 0) + int(p[s + 1] != 0);
}

void recordEnd(LineEnds& ends, int x, int y) {
    if (ends.points.empty()) {
        ends.count = 1;
        ends.firstX = x;
        ends.firstY = y;
    } else {
        bool farFromAll = true;
        for (size_t i = 0; i < ends.points.size() && farFromAll; i += 2) {
            const int64_t dx = x - ends.points[i], dy = y - ends.points[i + 1];
            farFromAll = dx * dx + dy * dy >= kEndSpacingSquared;
        }
        if (farFromAll) ++ends.count;
    }
    ends.points.push_back(x);
    ends.points.push_back(y);
}

// Skeleton end points (exactly one set 8-neighbour), row by row, gathered
// per component label in ascending label order.
std::map<int32_t, LineEnds> collectEnds(const uint8_t* skeleton, const uint16_t* labels, int halfW,
                                        int halfH) {
    std::map<int32_t, LineEnds> table;
    // Thinning cleared the skeleton's border, so only interior pixels can be set.
    for (int y = 1; y < halfH - 1; ++y) {
        for (int x = 1; x < halfW - 1; ++x) {
            const ptrdiff_t at = imaging::pixelOffset(x, y, halfW);
            if (skeleton[at] == 0 || setNeighbours(skeleton + at, halfW) != 1) continue;
            recordEnd(table[labels[at]], x, y);
        }
    }
    return table;
}

}  // namespace

void correctInvalidLines(uint8_t* cad, int width, int stride, int height) {
    // A smaller CAD gives a mask under 2x2, which thinning empties anyway.
    if (width < kMinimumSide || height < kMinimumSide) return;
    const int halfW = width / 2, halfH = height / 2;
    const size_t halfPixels = static_cast<size_t>(halfW) * static_cast<size_t>(halfH);

    // One (x, y) int16 pair per CAD byte serves every fill of the call.
    auto stack = std::make_unique_for_overwrite<int16_t[]>(2 * imaging::imageBytes(stride, height));
    auto labels = std::make_unique_for_overwrite<uint16_t[]>(halfPixels);
    auto mask = std::make_unique_for_overwrite<uint8_t[]>(halfPixels);

    buildHalfResolutionMask(cad, stride, mask.get(), halfW, halfH);
    pruneSparseRegions(mask.get(), halfW, halfW, halfH);
    imaging::thinGray8(mask.get(), halfW, halfW, halfH, false);

    // One grown layer joins skeleton pieces that touch only diagonally.
    for (size_t i = 0; i < halfPixels; ++i) labels[i] = mask[i] != 0 ? 1 : 0;
    imaging::growLabelGray16(labels.get(), halfW, halfW, halfH);
    labelComponents(stack.get(), labels.get(), halfW, halfH);

    for (const auto& [label, ends] : collectEnds(mask.get(), labels.get(), halfW, halfH)) {
        if (ends.count < kNetworkEnds) continue;
        const int seedX = 2 * ends.firstX, seedY = 2 * ends.firstY;
        if (seedX < 0 || seedX >= width || seedY < 0 || seedY >= height) continue;
        // The seed block was all line when the mask was built; when an earlier
        // network already recoded its region the fill changes nothing.
        imaging::seedFillGray8(stack.get(), cad, width, stride, height, seedX, seedY, kNetworkCode, nullptr);
    }
}

}  // namespace tarvik
