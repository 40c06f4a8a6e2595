// Golden outputs of the code reader's exports: a digest of the exact bytes
// of the hits (and the hit array past the count) that scanPreciseWithROIs
// writes for drawn codes and regions, and of the images FastBlurGray8 blurs.
// The digests are kept in golden/digests.inc; a digest that changes names
// its input. scripts/golden-dump.sh writes every output as text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/golden_log.h"
#include "support/gray_image.h"
#include "wenlo.h"
#include "wenlo/fixtures/qr_fixture.h"

namespace {

using golden::GoldenBook;
using golden::GoldenInput;
using testing_support::Gray;
using wenlo_fixtures::drawQr;
using wenlo_fixtures::encodeQr;
using wenlo_fixtures::Placement;

// Both tests hand this whole table to their book's check.
constexpr golden::Golden kGolden[] = {
#include "wenlo/golden/digests.inc"
};

void recordScan(GoldenInput& in, const Gray& image, const std::vector<RoiRect>& rois) {
    // One entry more than the capacity passed to the scan, so that a write just past the end lands
    // inside the vector and is recorded.
    std::vector<CodeHit> hits(rois.size() + 1);
    // Entries the scan leaves alone keep this byte, which makes their recorded bytes the same on
    // each run.
    std::memset(hits.data(), 0x7E, hits.size() * sizeof(CodeHit));
    const int n = scanPreciseWithROIs(image.data(), image.width, image.stride, image.height,
                                      rois.data(), hits.data(), int(rois.size()));
    in.value(n);
    in.values(hits);
    in.line("count %d", n);
    // The second bound keeps the reads inside the vector should the count come back larger than
    // it.
    for (int i = 0; i < n && i < int(hits.size()); ++i) {
        const CodeHit& h = hits[size_t(i)];
        // Nine significant digits are enough to tell two different floats apart.
        in.line("hit %d: x %.9g y %.9g numbers %.9g %.9g %.9g", i, h.x, h.y, h.num1, h.num2,
                h.num3);
    }
}

TEST(GoldenOutputs, ScanPreciseWithROIs) {
    GoldenBook book("scan");
    struct OneCode {
        const char* name;
        std::string text;
        int mask;
        bool mirror;
        Placement at;
        RoiRect roi;
        int stride;
    };
    // The image is 300 by 240, so {-40, 20, 170, 170} hangs over the left edge, {170, 100, 150,
    // 150} ends at x 320 and y 250, and stride 311 leaves 11 padding bytes a row.
    const OneCode codes[] = {
        {"plain", "3,14,15", -1, false, {150.5f, 110, 4}, {80, 40, 150, 150}, 300},
        {"two-numbers", "3,14", -1, false, {150, 110, 4}, {80, 40, 150, 150}, 300},
        {"rotated", "21,4,9", -1, false, {140, 120, 4, 30}, {40, 20, 200, 200}, 300},
        {"mirrored-odd-mask", "6,5,4", 3, true, {150, 110, 4}, {80, 40, 150, 150}, 300},
        {"mirrored-even-mask", "6,5,4", 2, true, {150, 110, 4}, {80, 40, 150, 150}, 300},
        {"low-contrast", "3,14,15", -1, false, {150, 110, 4, 0, 140, 160}, {80, 40, 150, 150},
         300},
        {"small-modules", "9,8,7", -1, false, {150, 120, 2.5f, 8}, {90, 60, 120, 120}, 300},
        {"large-modules", "12,-3,40000", 5, false, {150, 120, 6, -12}, {0, 0, 300, 240}, 300},
        {"padded-stride", "8,0,-2", -1, false, {150, 110, 4}, {80, 40, 150, 150}, 311},
        {"over-the-left-border", "1,2,3", -1, false, {60, 100, 4}, {-40, 20, 170, 170}, 300},
        {"over-the-bottom-right", "1,2,3", -1, false, {240, 170, 4}, {170, 100, 150, 150}, 300},
        {"region-far-past-the-image", "4,5,6", -1, false, {150, 120, 4}, {-300, -250, 900, 800},
         300},
        {"no-second-number", "3", -1, false, {150, 120, 4}, {50, 20, 200, 200}, 300},
        {"text", "hello", -1, false, {150, 120, 4}, {50, 20, 200, 200}, 300},
    };
    for (const OneCode& c : codes) {
        // The background takes the light shade of the code, so a low contrast code is not ringed
        // by a brighter border.
        Gray image(300, c.stride, 240, c.at.light);
        const auto qr = encodeQr(c.text, c.mask);
        drawQr(image, c.mirror ? wenlo_fixtures::mirrored(qr) : qr, c.at);
        recordScan(book.add(c.name), image, {c.roi});
    }
    {
        // Several codes and regions: the smallest key of a region wins, hits
        // are packed, unusable and blank regions give none.
        Gray image(400, 400, 260, 255);
        drawQr(image, encodeQr("5,1,0"), {75, 80, 4});
        drawQr(image, encodeQr("2,9,0"), {205, 80, 4});
        drawQr(image, encodeQr("7,7,7"), {330, 90, 4, 15});
        drawQr(image, encodeQr("4,4,4"), {200, 200, 3});
        // The first region covers two codes with keys 5 * 1000 + 1 = 5001 and 2 * 1000 + 9 = 2009,
        // so 2,9,0 wins. The third holds 4,4,4 and the seventh 7,7,7; the other five are blank,
        // have no area or lie wholly outside.
        recordScan(book.add("several"), image,
                   {{0, 0, 280, 160},
                    {0, 170, 120, 90},
                    {140, 140, 120, 120},
                    {150, 40, 0, 120},
                    {150, 40, 120, -5},
                    {400, 0, 100, 100},
                    {270, 20, 130, 140},
                    {-100, -100, 100, 300}});
    }
    book.check(kGolden, std::size(kGolden));
}

TEST(GoldenOutputs, FastBlurGray8) {
    GoldenBook book("blur");
    struct Case {
        int width, stride, height, radius;
    };
    // Radius 40 on a 40 pixel wide image and radius 7 on a 3 pixel wide one reach past both side
    // borders from any pixel; radius 0 must leave its image as drawn.
    const Case cases[] = {{1, 1, 1, 1},    {7, 9, 5, 1},    {64, 70, 48, 2}, {64, 70, 48, 5},
                          {257, 257, 3, 4}, {40, 40, 31, 40}, {33, 35, 29, 0}, {3, 3, 300, 7}};
    unsigned seed = 1;
    for (const Case& c : cases) {
        // Seeds follow the position in the table, so a case inserted before others changes their
        // images and with them their digests.
        Gray image = testing_support::randomGray(c.width, c.stride, c.height, seed++);
        FastBlurGray8(image.data(), c.width, c.stride, c.height, c.radius);
        // The name is built from the four numbers, such as 64x48-stride-70-radius-2, so two cases
        // with the same numbers would share one.
        book.add(std::to_string(c.width) + "x" + std::to_string(c.height) + "-stride-" +
                 std::to_string(c.stride) + "-radius-" + std::to_string(c.radius))
            .buffer("image", image.data(), image.pixels.size());
    }
    book.check(kGolden, std::size(kGolden));
}

}  // namespace
