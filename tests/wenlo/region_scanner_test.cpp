/*
 * Draws QR codes into gray images and checks which hits the region scan reports, where it places
 * them and how many decoder calls it needs. The exported scan is tested from outside; the steps
 * beneath it (clipping a region, the ladder of tries, turning decoded texts into keyed centres)
 * are called directly. Those steps take the decoder as a function, so the tests pass in ones that
 * record their input, return fixed codes, or count calls before handing on to the real decoder.
 * The last tests use that count to show that a clipped region is read by the same try as the whole
 * one.
 */
#include "codereader/region_scanner.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/crops.h"
#include "support/gray_image.h"
#include "wenlo.h"
#include "wenlo/fixtures/qr_fixture.h"

namespace {

using testing_support::Gray;
using wenlo_fixtures::drawQr;
using wenlo_fixtures::encodeQr;
using wenlo_fixtures::Placement;

// A read at half size has its corners at half resolution; full-size reads
// land closer.
constexpr float kHalfSizeTolerance = 4.5f;
// For codes read at a full-size try, such as the low contrast one, which first reads at threshold
// 148.
constexpr float kFullSizeTolerance = 1.5f;
// How far clipping a region may move the centre it reads.
constexpr float kClippedShift = 1.5f;

int scan(const Gray& image, const std::vector<RoiRect>& rois, std::vector<CodeHit>& hits) {
    // The extra last entry lies past the capacity given to the scan. Its -1 must survive, and so
    // must that of entries beyond the returned count.
    hits.assign(rois.size() + 1, CodeHit{-1, -1, -1, -1, -1});
    return scanPreciseWithROIs(image.data(), image.width, image.stride, image.height, rois.data(),
                               hits.data(), static_cast<int>(rois.size()));
}

struct OneCodeCase {
    const char* name;
    std::string text;
    int mask = -1;
    bool mirror = false;
    Placement at;
    RoiRect roi;
    // The numbers expected in the hit. A text with only two numbers gives 1 as the third: "3,14"
    // reads as 3, 14, 1.
    float n1, n2, n3;
    float tolerance = kHalfSizeTolerance;
    int stride = 0;  // 0: packed
};

const std::vector<OneCodeCase>& oneCodeCases() {
    // Built once and shared with the clipping test, which asserts that clipRegionToImage returns
    // each of these regions unchanged. A new entry must therefore keep its region within the
    // margin around the 300 by 240 image.
    static const std::vector<OneCodeCase> cases = {
        {"plain", "3,14,15", -1, false, {150.5f, 110, 4}, {80, 40, 150, 150}, 3, 14, 15},
        {"two numbers", "3,14", -1, false, {150, 110, 4}, {80, 40, 150, 150}, 3, 14, 1},
        {"rotated", "21,4,9", -1, false, {140, 120, 4, 30}, {40, 20, 200, 200}, 21, 4, 9},
        {"mirrored, odd mask", "6,5,4", 3, true, {150, 110, 4}, {80, 40, 150, 150}, 6, 5, 4},
        {"mirrored, even mask", "6,5,4", 2, true, {150, 110, 4}, {80, 40, 150, 150}, 6, 5, 4},
        {"low contrast",
         "3,14,15",
         -1,
         false,
         {150, 110, 4, 0, 140, 160},
         {80, 40, 150, 150},
         3,
         14,
         15,
         kFullSizeTolerance},
        {"padded stride",
         "8,0,-2",
         -1,
         false,
         {150, 110, 4},
         {80, 40, 150, 150},
         8,
         0,
         -2,
         kHalfSizeTolerance,
         311},
        {"over the left border", "1,2,3", -1, false, {60, 100, 4}, {-40, 20, 170, 170}, 1, 2, 3},
        {"over the bottom right", "1,2,3", -1, false, {240, 170, 4}, {170, 100, 150, 150}, 1, 2, 3},
    };
    return cases;
}

Gray drawCase(const OneCodeCase& c) {
    Gray image(300, c.stride ? c.stride : 300, 240, c.at.light);
    const auto qr = encodeQr(c.text, c.mask);
    drawQr(image, c.mirror ? wenlo_fixtures::mirrored(qr) : qr, c.at);
    return image;
}

TEST(ScanPreciseWithROIs, ReadsTheCentreAndNumbersOfOneCode) {
    for (const auto& c : oneCodeCases()) {
        SCOPED_TRACE(c.name);
        const Gray image = drawCase(c);
        std::vector<CodeHit> hits;
        ASSERT_EQ(scan(image, {c.roi}, hits), 1);
        // Hits are in image coordinates, not region ones: the plain code is expected near x 150.5,
        // although its region starts at x 80.
        EXPECT_NEAR(hits[0].x, c.at.centreX, c.tolerance);
        EXPECT_NEAR(hits[0].y, c.at.centreY, c.tolerance);
        EXPECT_EQ(hits[0].num1, c.n1);
        EXPECT_EQ(hits[0].num2, c.n2);
        EXPECT_EQ(hits[0].num3, c.n3);
        EXPECT_EQ(hits[1].x, -1.0f);  // nothing past the count
    }
}

TEST(ScanPreciseWithROIs, TextsWithoutTwoIntegersGiveNoHit) {
    for (const char* text : {"3", "hello", ""}) {
        Gray image(200, 200, 200, 255);
        // The empty text draws nothing, so its image stays blank; "3" and "hello" are drawn as
        // real codes that hold fewer than two integers.
        if (*text) drawQr(image, encodeQr(text), {100, 100, 4});
        std::vector<CodeHit> hits;
        EXPECT_EQ(scan(image, {{0, 0, 200, 200}}, hits), 0) << text;
    }
}

TEST(ScanPreciseWithROIs, SmallestKeyWinsAmongTheCodesOfOneRegion) {
    Gray image(300, 300, 160, 255);
    drawQr(image, encodeQr("5,1,0"), {75, 80, 4});
    drawQr(image, encodeQr("2,9,0"), {225, 80, 4});
    std::vector<CodeHit> hits;
    // The keys are 5 * 1000 + 1 = 5001 and 2 * 1000 + 9 = 2009. The winner lies on the right, so
    // taking the leftmost code would fail.
    ASSERT_EQ(scan(image, {{0, 0, 300, 160}}, hits), 1);
    EXPECT_EQ(hits[0].num1, 2.0f);
    EXPECT_EQ(hits[0].num2, 9.0f);
    EXPECT_EQ(hits[0].num3, 0.0f);
    EXPECT_NEAR(hits[0].x, 225.0f, kHalfSizeTolerance);
    EXPECT_NEAR(hits[0].y, 80.0f, kHalfSizeTolerance);
}

TEST(ScanPreciseWithROIs, HitsArePackedAndUnusableRegionsSkipped) {
    Gray image(400, 400, 200, 255);
    drawQr(image, encodeQr("4,4,4"), {200, 100, 4});
    drawQr(image, encodeQr("7,7,7"), {330, 100, 4});
    const std::vector<RoiRect> rois = {
        {0, 0, 120, 200},        // blank
        {140, 40, 120, 120},     // 4,4,4
        {150, 40, 0, 120},       // no width
        {150, 40, 120, -5},      // negative height
        {400, 0, 100, 100},      // wholly right of the image
        {-100, -100, 100, 300},  // wholly left of the image
        {270, 40, 120, 120},     // 7,7,7
    };
    std::vector<CodeHit> hits;
    // Seven regions give two hits: the second region fills hits[0] and the seventh fills hits[1],
    // with no gaps for those between. Order follows the region list.
    ASSERT_EQ(scan(image, rois, hits), 2);
    EXPECT_EQ(hits[0].num1, 4.0f);
    EXPECT_EQ(hits[1].num1, 7.0f);
    EXPECT_NEAR(hits[1].x, 330.0f, kHalfSizeTolerance);
    EXPECT_EQ(hits[2].x, -1.0f);
}

TEST(ScanPreciseWithROIs, UnusableArgumentsGiveZero) {
    Gray image(120, 120, 120, 255);
    drawQr(image, encodeQr("1,2,3"), {60, 60, 4});
    const RoiRect roi{0, 0, 120, 120};
    CodeHit hit{};
    // This call with usable arguments must succeed first; it shows that each zero below comes from
    // the one argument that was changed.
    EXPECT_EQ(scanPreciseWithROIs(image.data(), 120, 120, 120, &roi, &hit, 1), 1);
    EXPECT_EQ(scanPreciseWithROIs(nullptr, 120, 120, 120, &roi, &hit, 1), 0);
    EXPECT_EQ(scanPreciseWithROIs(image.data(), 120, 120, 120, nullptr, &hit, 1), 0);
    EXPECT_EQ(scanPreciseWithROIs(image.data(), 120, 120, 120, &roi, nullptr, 1), 0);
    EXPECT_EQ(scanPreciseWithROIs(image.data(), 120, 120, 120, &roi, &hit, 0), 0);
    EXPECT_EQ(scanPreciseWithROIs(image.data(), 120, 120, 120, &roi, &hit, -3), 0);
    // A stride of 119 is shorter than the row of 120.
    EXPECT_EQ(scanPreciseWithROIs(image.data(), 120, 119, 120, &roi, &hit, 1), 0);
    EXPECT_EQ(scanPreciseWithROIs(image.data(), 0, 120, 120, &roi, &hit, 1), 0);
    EXPECT_EQ(scanPreciseWithROIs(image.data(), 120, 120, 0, &roi, &hit, 1), 0);
}

// ---- the ladder of tries, through a stand-in decoder ------------------------

// One decoder call as the stand-in saw it: "half", "full", or the threshold
// the image was binarised at (read back from the number of black pixels).
struct Call {
    std::string kind;
    bool tryHarder;
};

// The region is one row pair of the gradient 0..255, so a copy binarised at
// t has exactly t black pixels in each row.
struct LadderProbe {
    std::vector<Call> calls;
    // Left unset, it matches no kind, so every try fails and the whole ladder runs.
    std::string succeedOn;  // the try at which a code is "read"

    wenlo::CodeDecoder decoder() {
        // The function holds a pointer to this probe, so the probe must outlive it. Calls pile up
        // in the probe, which is why each run needs a new one.
        return [this](const uint8_t* image, int width, int stride, int height, bool single,
                      bool tryHarder, std::vector<wenlo::DecodedCode>* out, int hints) {
            EXPECT_FALSE(single);
            EXPECT_EQ(hints, 0x1000);
            std::string kind;
            // Half of 256 by 2 is 128 by 1. Column 5, for example, comes from source columns 10
            // and 11 with values 10 and 11, and must hold 10, the mean rounded down.
            if (width == 128) {
                EXPECT_EQ(height, 1);
                for (int x = 0; x < width; ++x) EXPECT_EQ(image[x], 2 * x);
                kind = "half";
            } else {
                EXPECT_EQ(stride, 256);
                bool original = true;
                int black = 0;
                // One row is enough, since both are alike. The untouched gradient also has a black
                // pixel at x 0, so it is told apart by matching x everywhere, not by its count. At
                // threshold 128 columns 0 to 127 turn black, which gives "128"; a pixel equal to
                // the threshold stays white.
                for (int x = 0; x < width; ++x) {
                    original = original && image[x] == x;
                    black += image[x] == 0;
                }
                kind = original ? "full" : std::to_string(black);
            }
            calls.push_back({kind, tryHarder});
            out->clear();
            if (kind != succeedOn) return false;
            // The corners of a square centred on (20, 20), the same at each try, so that any
            // scaling of the points shows in the result.
            out->push_back({"1,2,3", "QR_CODE", {{10, 30}, {10, 10}, {30, 10}, {30, 30}}});
            return true;
        };
    }
};

Gray gradientRegion() {
    // Two rows are the least that still leave one row at half size.
    Gray region(256, 256, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 256; ++x) region.at(x, y) = static_cast<uint8_t>(x);
    return region;
}

std::vector<std::string> kinds(const std::vector<Call>& calls) {
    std::vector<std::string> k;
    for (const auto& c : calls) k.push_back(c.kind);
    return k;
}

TEST(ScanRegionWithRetries, TriesHalfSizeThenFullSizeThenTheThresholdLadder) {
    const Gray region = gradientRegion();
    LadderProbe probe;
    wenlo::CodeCentre out{};
    EXPECT_FALSE(wenlo::scanRegionWithRetries(region.data(), 256, 256, 2, &out, probe.decoder()));
    // After 128 the thresholds step outwards by 20, the lower one first: 108, 148, 88, 168 and so
    // on. The last step has only its upper side, 248; there is no try at 8.
    const std::vector<std::string> all = {"half", "full", "128", "108", "148", "88",  "168",
                                          "68",   "188",  "48",  "208", "28",  "228", "248"};
    EXPECT_EQ(kinds(probe.calls), all);
    // Only the quick half-size try runs without tryHarder.
    EXPECT_FALSE(probe.calls[0].tryHarder);
    for (size_t i = 1; i < probe.calls.size(); ++i) EXPECT_TRUE(probe.calls[i].tryHarder);
    // Binarising the caller's pixels, or a copy already binarised, would leave nothing but black
    // and white for the next threshold, and the counts above would go wrong.
    EXPECT_EQ(region.pixels, gradientRegion().pixels);  // every threshold on a fresh copy
}

TEST(ScanRegionWithRetries, StopsAtTheFirstTryThatReads) {
    const Gray region = gradientRegion();
    for (const auto& [succeedOn, expected] :
         std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"half", {"half"}},
             {"full", {"half", "full"}},
             {"148", {"half", "full", "128", "108", "148"}}}) {
        LadderProbe probe;
        probe.succeedOn = succeedOn;
        wenlo::CodeCentre out{};
        ASSERT_TRUE(
            wenlo::scanRegionWithRetries(region.data(), 256, 256, 2, &out, probe.decoder()));
        EXPECT_EQ(kinds(probe.calls), expected);
        EXPECT_EQ(out.num1, 1);
        EXPECT_EQ(out.num2, 2);
        EXPECT_EQ(out.num3, 3);
        // Half-size points are doubled before the centre is taken.
        const float scale = succeedOn == "half" ? 2.0f : 1.0f;
        // The same square centred on 20 gives 40 after the half-size try and 20 after the others.
        EXPECT_FLOAT_EQ(out.x, 20.0f * scale);
        EXPECT_FLOAT_EQ(out.y, 20.0f * scale);
    }
}

// A stand-in that returns a fixed list of codes.
wenlo::CodeDecoder returning(std::vector<wenlo::DecodedCode> codes) {
    // The list is captured by value because the parameter is gone once this function returns.
    return [codes](const uint8_t*, int, int, int, bool, bool, std::vector<wenlo::DecodedCode>* out,
                   int) {
        *out = codes;
        return !codes.empty();
    };
}

TEST(ScanImageForCodes, KeysTextsAndPoints) {
    const std::vector<wenlo::CodePoint> square = {{0, 10}, {0, 0}, {10, 0}, {10, 10}};
    const uint8_t pixels[4] = {};
    wenlo::CodeMap codes;
    // Of the six codes two remain: 5001, where the second code replaces the first, and the wrapped
    // key of the last. The others are dropped for having too few points, too few integers, or
    // points on one line that fix no centre.
    wenlo::scanImageForCodes(
        codes, pixels, 2, 2, 2, false,
        returning({{"5,1,7", "QR_CODE", square},
                   {"5,1,8", "QR_CODE", square},                     // same key: replaces
                   {"6,1,1", "QR_CODE", {{0, 0}, {5, 0}}},           // two points
                   {"9", "QR_CODE", square},                         // one integer
                   {"4,4,4", "QR_CODE", {{0, 0}, {5, 0}, {10, 0}}},  // collinear
                   {"3000000,5,2", "QR_CODE", square}}));
    ASSERT_EQ(codes.size(), 2u);
    // 3000000 * 1000 + 5 is 3000000005, too large for an int32_t; less 4294967296 it becomes
    // -1294967291. The sum is done unsigned, where wrapping is well defined.
    const int32_t wrapped = static_cast<int32_t>(3000000u * 1000u + 5u);
    EXPECT_EQ(wrapped, -1294967291);
    ASSERT_TRUE(codes.count(wrapped));
    EXPECT_EQ(codes.begin()->first, wrapped);  // negative keys sort first
    ASSERT_TRUE(codes.count(5001));
    // The third number is not part of the key; 8 shows that the later of the two codes was kept.
    EXPECT_EQ(codes[5001].num3, 8);
    EXPECT_FLOAT_EQ(codes[5001].x, 5.0f);
    EXPECT_FLOAT_EQ(codes[5001].y, 5.0f);
    // INT32_MIN times 1000 is a multiple of 2^32 and wraps to 0, which leaves just the -1.
    EXPECT_EQ(wenlo::codeKey(INT32_MIN, -1), static_cast<int32_t>(0u - 1u));
}

}  // namespace

namespace {

TEST(ScanRegionWithRetries, LowContrastCodeReadsAtTheFifthTryThreshold148) {
    Gray region(150, 150, 150, 160);
    // With shades 140 and 160, thresholds 128 and 108 turn the whole region white. 148 is the
    // first of the ladder to fall between them.
    drawQr(region, encodeQr("3,14,15"), {75, 75, 4, 0, 140, 160});
    int calls = 0;
    // Hands its arguments on unchanged to the real decoder, so the count is the only thing added.
    const wenlo::CodeDecoder counting = [&](const uint8_t* image, int width, int stride, int height,
                                            bool single, bool tryHarder,
                                            std::vector<wenlo::DecodedCode>* out, int hints) {
        ++calls;
        return wenlo::decodeGrayCodes(image, width, stride, height, single, tryHarder, out, hints);
    };
    wenlo::CodeCentre out{};
    ASSERT_TRUE(wenlo::scanRegionWithRetries(region.data(), 150, 150, 150, &out, counting));
    EXPECT_EQ(calls, 5);  // half, full, 128, 108, 148
    EXPECT_EQ(out.num2, 14);
    EXPECT_NEAR(out.x, 75.0f, kFullSizeTolerance);
    EXPECT_NEAR(out.y, 75.0f, kFullSizeTolerance);
}

}  // namespace

// ---- regions reaching past the image ----------------------------------------

namespace {

constexpr int kMargin = wenlo::kOutsideMargin;

// Visible in this file only. EXPECT_EQ compares inside gtest's own namespace and would not find
// it, so the tests write the comparison out within EXPECT_TRUE.
bool operator==(const RoiRect& a, const RoiRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(ClipRegionToImage, CutsWhatLiesBeyondTheMarginAndKeepsTheRest) {
    // The expected values set limits on kMargin. It must be even, since -9968 comes out as
    // -kMargin and -9969 as -kMargin - 1: cutting whole pairs keeps odd starts odd and even starts
    // even. It must also be at most 99, or the region of 500 that starts at -kMargin - 1 would end
    // before 300 + kMargin.
    const int w = 300, h = 240;
    const struct {
        RoiRect roi, clipped;
    } cases[] = {
        // Inside the grown image, up to its very border: as given.
        {{-40, 20, 170, 170}, {-40, 20, 170, 170}},
        {{-kMargin, -kMargin, w + 2 * kMargin, h + 2 * kMargin},
         {-kMargin, -kMargin, w + 2 * kMargin, h + 2 * kMargin}},
        // One pixel out on the left is kept (the cut goes by pixel pairs),
        // two on top are cut; the far sides end at the margin.
        {{-kMargin - 1, -kMargin - 2, 500, 500},
         {-kMargin - 1, -kMargin, w + 2 * kMargin + 1, h + 2 * kMargin}},
        {{-9968, -9969, 20000, 20000},
         {-kMargin, -kMargin - 1, w + 2 * kMargin, h + 2 * kMargin + 1}},
        {{299, 239, 1000, 1000}, {299, 239, 1 + kMargin, 1 + kMargin}},
        // Corners and sizes near the int limits.
        {{100, 100, INT32_MAX, INT32_MAX}, {100, 100, w - 100 + kMargin, h - 100 + kMargin}},
        {{-2000000000, -2000000001, INT32_MAX, INT32_MAX},
         {-kMargin, -kMargin - 1, w + 2 * kMargin, h + 2 * kMargin + 1}},
    };
    for (const auto& c : cases) {
        // For the rows near the int limits, corner plus size can exceed an int: 100 + INT32_MAX
        // does not fit.
        const RoiRect got = wenlo::clipRegionToImage(c.roi, w, h);
        EXPECT_TRUE(got == c.clipped) << c.roi.x << "," << c.roi.y << " " << c.roi.width << "x"
                                      << c.roi.height << " gave " << got.x << "," << got.y << " "
                                      << got.width << "x" << got.height;
    }
}

TEST(ScanPreciseWithROIs, AHugeRegionCostsWhatTheImageGrownByTheMarginCosts) {
    // Sizes of the images handed to a decoder that never reads a code, so
    // that each region runs its whole ladder.
    struct Seen {
        int width, stride, height;
    };
    std::vector<Seen> seen;
    const wenlo::CodeDecoder recording = [&](const uint8_t*, int width, int stride, int height,
                                             bool, bool, std::vector<wenlo::DecodedCode>* out,
                                             int) {
        seen.push_back({width, stride, height});
        out->clear();
        return false;
    };
    const Gray image(64, 64, 64, 255);
    // Both corners are even, so the cut lands exactly on -kMargin and the clipped sides come to 64
    // + 2 * kMargin. Unclipped, the first region alone would need 400 million pixels for a
    // full-size copy.
    const RoiRect rois[] = {{-9968, -9968, 20000, 20000},
                            {-2000000000, -2000000000, INT32_MAX, INT32_MAX}};
    CodeHit hits[2];
    EXPECT_EQ(wenlo::scanRegions(image.data(), 64, 64, 64, rois, hits, 2, recording), 0);
    const int side = 64 + 2 * kMargin;
    // The count also shows that neither region was skipped: each ran its 14 tries.
    ASSERT_EQ(seen.size(), 2u * 14u);  // half size, full size, twelve thresholds
    for (size_t i = 0; i < seen.size(); ++i) {
        // Calls 0 and 14 are the half-size tries that open each region's ladder. The side is even,
        // so halving it loses nothing.
        const int expected = i % 14 == 0 ? side / 2 : side;
        EXPECT_EQ(seen[i].width, expected) << i;
        EXPECT_EQ(seen[i].stride, expected) << i;
        EXPECT_EQ(seen[i].height, expected) << i;
    }
}

// One region read, and the number of decoder calls it took: which try of
// the ladder read it.
struct Reading {
    bool read = false;
    CodeHit hit{};
    int tries = 0;
};

wenlo::CodeDecoder countingDecoder(int& calls) {
    // Counts into the caller's variable, which must outlive the decoder and is not reset here.
    return [&calls](const uint8_t* image, int width, int stride, int height, bool single,
                    bool tryHarder, std::vector<wenlo::DecodedCode>* out, int hints) {
        ++calls;
        return wenlo::decodeGrayCodes(image, width, stride, height, single, tryHarder, out, hints);
    };
}

Reading readThroughScanner(const Gray& image, const RoiRect& roi) {
    Reading r;
    r.read = wenlo::scanRegions(image.data(), image.width, image.stride, image.height, &roi,
                                &r.hit, 1, countingDecoder(r.tries)) == 1;
    return r;
}

// The region read whole, white wherever it lies outside the image.
Reading readWholeRegion(const Gray& image, const RoiRect& roi) {
    // Goes round clipRegionToImage to give the result that clipped reads are held against. The
    // buffer has the region's full size, so this suits moderate regions only.
    Gray region(roi.width, roi.width, roi.height, 255);
    imaging::cropGray(image.data(), image.width, image.stride, image.height, region.data(),
                      roi.width, roi.width, roi.height, roi.x, roi.y);
    Reading r;
    wenlo::CodeCentre centre{};
    r.read = wenlo::scanRegionWithRetries(region.data(), roi.width, roi.width, roi.height, &centre,
                                          countingDecoder(r.tries));
    // The centre is relative to the region, so the region's corner is added. Both parts are turned
    // into floats before the sum; the byte comparison in the test below leaves no room for a
    // different rounding. If nothing was read, the hit holds just the corner and zeros, so callers
    // look at read first.
    r.hit = {static_cast<float>(roi.x) + centre.x, static_cast<float>(roi.y) + centre.y,
             static_cast<float>(centre.num1), static_cast<float>(centre.num2),
             static_cast<float>(centre.num3)};
    return r;
}

TEST(ScanPreciseWithROIs, ClippedRegionsReadWhatTheWholeRegionsRead) {
    struct Scene {
        std::string name;
        Gray image;
        RoiRect roi;
    };
    std::vector<Scene> scenes;
    for (const auto& c : oneCodeCases()) scenes.push_back({c.name, drawCase(c), c.roi});
    Gray two(300, 300, 160, 255);
    drawQr(two, encodeQr("5,1,0"), {75, 80, 4});
    drawQr(two, encodeQr("2,9,0"), {225, 80, 4});
    scenes.push_back({"two codes", two, {0, 0, 300, 160}});
    Gray small(64, 64, 64, 255);
    drawQr(small, encodeQr("3,14,15"), {32, 32, 2});
    scenes.push_back({"small image", small, {0, 0, 64, 64}});

    for (const auto& s : scenes) {
        SCOPED_TRACE(s.name);
        const Gray& image = s.image;
        // Inside the grown image the region is read exactly as before.
        ASSERT_TRUE(wenlo::clipRegionToImage(s.roi, image.width, image.height) == s.roi);
        const Reading inside = readThroughScanner(image, s.roi);
        const Reading insideWhole = readWholeRegion(image, s.roi);
        ASSERT_TRUE(inside.read);
        ASSERT_TRUE(insideWhole.read);
        // Nothing was clipped, so the two paths must agree to the last bit, not just within a
        // tolerance.
        EXPECT_EQ(std::memcmp(&inside.hit, &insideWhole.hit, sizeof(CodeHit)), 0);
        EXPECT_EQ(inside.tries, insideWhole.tries);

        // Reaching far past the image on every side: the same code, read
        // by the same try, at about the same place.
        const RoiRect far{s.roi.x - 401, s.roi.y - 300, s.roi.width + 900, s.roi.height + 700};
        ASSERT_FALSE(wenlo::clipRegionToImage(far, image.width, image.height) == far);
        const Reading clipped = readThroughScanner(image, far);
        const Reading whole = readWholeRegion(image, far);
        ASSERT_TRUE(whole.read);
        ASSERT_TRUE(clipped.read);
        EXPECT_EQ(clipped.hit.num1, whole.hit.num1);
        EXPECT_EQ(clipped.hit.num2, whole.hit.num2);
        EXPECT_EQ(clipped.hit.num3, whole.hit.num3);
        // Equal counts mean that the same step of the ladder read the code, so clipping has not
        // pushed it to a later threshold.
        EXPECT_EQ(clipped.tries, whole.tries);
        EXPECT_NEAR(clipped.hit.x, whole.hit.x, kClippedShift);
        EXPECT_NEAR(clipped.hit.y, whole.hit.y, kClippedShift);
    }

    // A region thousands of times the image's size still reads its code.
    const RoiRect huge{-9968, -9968, 20000, 20000};
    // Read through the scanner alone, as the whole region would take a buffer of 400 million
    // bytes.
    const Reading fromHuge = readThroughScanner(small, huge);
    ASSERT_TRUE(fromHuge.read);
    EXPECT_EQ(fromHuge.hit.num1, 3.0f);
    EXPECT_EQ(fromHuge.hit.num2, 14.0f);
    EXPECT_EQ(fromHuge.hit.num3, 15.0f);
    // The position must be counted from the clipped corner; adding the given corner of -9968
    // instead would put the hit thousands of pixels away.
    EXPECT_NEAR(fromHuge.hit.x, 32.0f, kHalfSizeTolerance);
    EXPECT_NEAR(fromHuge.hit.y, 32.0f, kHalfSizeTolerance);
}

}  // namespace
