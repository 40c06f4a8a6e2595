#include "codereader/region_scanner.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/guarded_call.h"
#include "base/numeric.h"
#include "codereader/binarize_range.h"
#include "codereader/comma_ints.h"
#include "codereader/format_names.h"
#include "imaging/crops.h"
#include "imaging/fitting.h"

namespace wenlo {

namespace {

// Region pixels outside the image are set to white, as a quiet zone is.
constexpr uint8_t kOutsideFill = 255;

// Threshold ladder: 128 first, then ever further below and above it.
constexpr int kLadderCentre = 128;
constexpr int kLadderStep = 20;
constexpr int kLowestThreshold = 10;
constexpr int kHighestThreshold = 250;

// Adds one decoded code to the map when its text and points allow.
void addCode(CodeMap& codes, const DecodedCode& code) {
    std::vector<int> ints = splitCommaInts(code.text);
    if (ints.size() == 2) ints.push_back(1);
    if (ints.size() < 3 || code.points.size() < 3) return;

    const CodePoint p0 = code.points[0], p1 = code.points[1], p2 = code.points[2];
    // The perpendicular bisectors of P0P1 and P1P2 meet at the centre of
    // the circle through the three points.
    double d1x = p0.x - p1.x, d1y = p0.y - p1.y;
    double d2x = p2.x - p1.x, d2y = p2.y - p1.y;
    imaging::rotateVector(&d1x, &d1y, 90.0);
    imaging::rotateVector(&d2x, &d2y, 90.0);
    const float m1[2] = {(p1.x + p0.x) * 0.5f, (p1.y + p0.y) * 0.5f};
    const float m2[2] = {(p2.x + p1.x) * 0.5f, (p2.y + p1.y) * 0.5f};
    const float q1[2] = {static_cast<float>(m1[0] + d1x), static_cast<float>(m1[1] + d1y)};
    const float q2[2] = {static_cast<float>(m2[0] + d2x), static_cast<float>(m2[1] + d2y)};

    float centre[2] = {0.0f, 0.0f};
    if (!imaging::intersectLines(m1, q1, m2, q2, centre)) return;
    codes[codeKey(ints[0], ints[1])] = CodeCentre{centre[0], centre[1], ints[0], ints[1], ints[2]};
}

// One axis of clipRegionToImage: the start and length of a region side
// placed at `at` with `size` pixels along an image side of `imageSize`.
// Computed in 64 bits; the result is never longer than `size`.
struct Side {
    int64_t at, size;
};

Side clipSide(int64_t at, int64_t size, int64_t imageSize) {
    // An even cut keeps the half-size read's every second pixel on the same
    // image pixels as in the whole region.
    const int64_t cut = std::max<int64_t>(-kOutsideMargin - at, 0) & ~int64_t{1};
    const int64_t start = at + cut;
    const int64_t end = std::min(at + size, imageSize + kOutsideMargin);
    return {start, end - start};
}

}  // namespace

RoiRect clipRegionToImage(const RoiRect& roi, int width, int height) {
    const Side cols = clipSide(roi.x, roi.width, width);
    const Side rows = clipSide(roi.y, roi.height, height);
    return RoiRect{static_cast<int32_t>(cols.at), static_cast<int32_t>(rows.at),
                   static_cast<int32_t>(cols.size), static_cast<int32_t>(rows.size)};
}

int32_t codeKey(int32_t num1, int32_t num2) {
    // Two's-complement wrap-around, without signed overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(num1) * 1000u + static_cast<uint32_t>(num2));
}

void scanImageForCodes(CodeMap& codes, const uint8_t* image, int width, int stride, int height,
                       bool halfSize, const CodeDecoder& decode) {
    const int hints = formatNamesToHints("QR_CODE");
    std::vector<DecodedCode> found;
    if (halfSize) {
        // Every second pixel of every second row, from (0, 0), no averaging.
        const int w2 = width / 2, h2 = height / 2;
        auto half = std::make_unique_for_overwrite<uint8_t[]>(imaging::imageBytes(w2, h2));
        for (int y = 0; y < h2; ++y) {
            const uint8_t* src = image + imaging::pixelOffset(0, 2 * y, stride);
            uint8_t* dst = half.get() + imaging::pixelOffset(0, y, w2);
            for (int x = 0; x < w2; ++x) dst[x] = src[2 * x];
        }
        decode(half.get(), w2, w2, h2, false, false, &found, hints);
        for (auto& code : found)
            for (auto& p : code.points) {
                p.x = static_cast<float>(p.x * 2.0);
                p.y = static_cast<float>(p.y * 2.0);
            }
    } else {
        decode(image, width, stride, height, false, true, &found, hints);
    }
    for (const auto& code : found) addCode(codes, code);
}

bool scanRegionWithRetries(const uint8_t* image, int width, int stride, int height, CodeCentre* out,
                           const CodeDecoder& decode) {
    CodeMap codes;
    const size_t bytes = imaging::imageBytes(stride, height);
    std::unique_ptr<uint8_t[]> scratch;

    // Binarises a fresh copy of the region each time, so the region itself
    // is never changed.
    auto tryThreshold = [&](int t) {
        if (t < kLowestThreshold || t > kHighestThreshold) return false;
        if (!scratch) scratch = std::make_unique_for_overwrite<uint8_t[]>(bytes);
        std::memcpy(scratch.get(), image, bytes);
        binarizeRange(scratch.get(), width, stride, height, t, 255, false, nullptr);
        scanImageForCodes(codes, scratch.get(), width, stride, height, false, decode);
        return !codes.empty();
    };

    scanImageForCodes(codes, image, width, stride, height, true, decode);
    if (codes.empty()) scanImageForCodes(codes, image, width, stride, height, false, decode);
    for (int off = 0; codes.empty() && off < kLadderCentre; off += kLadderStep) {
        if (tryThreshold(kLadderCentre - off)) break;
        if (off > 0 && tryThreshold(kLadderCentre + off)) break;
    }

    if (codes.empty()) return false;
    *out = codes.begin()->second;
    return true;
}

int scanRegions(const uint8_t* image, int width, int stride, int height, const RoiRect* rois,
                CodeHit* hits, int roiCount, const CodeDecoder& decode) {
    int n = 0;
    for (int i = 0; i < roiCount; ++i) {
        const RoiRect asGiven = rois[i];
        if (asGiven.width < 1 || asGiven.height < 1) continue;
        if (asGiven.x >= width || asGiven.y >= height || int64_t(asGiven.x) + asGiven.width <= 0 ||
            int64_t(asGiven.y) + asGiven.height <= 0)
            continue;
        // From here on the region is the clipped one: its buffer, its frame
        // and the origin added to the centre found in it.
        const RoiRect roi = clipRegionToImage(asGiven, width, height);

        CodeCentre centre{};
        // A region that cannot be read (say, too large to hold) gives no hit
        // and the other regions are still read.
        const bool read = imaging::guardedCall(false, [&] {
            std::vector<uint8_t> region(imaging::imageBytes(roi.width, roi.height), kOutsideFill);
            imaging::cropGray(image, width, stride, height, region.data(), roi.width, roi.width,
                              roi.height, roi.x, roi.y);
            return scanRegionWithRetries(region.data(), roi.width, roi.width, roi.height, &centre,
                                         decode);
        });
        if (!read) continue;
        hits[n++] = CodeHit{static_cast<float>(roi.x) + centre.x,
                            static_cast<float>(roi.y) + centre.y, static_cast<float>(centre.num1),
                            static_cast<float>(centre.num2), static_cast<float>(centre.num3)};
    }
    return n;
}

}  // namespace wenlo
