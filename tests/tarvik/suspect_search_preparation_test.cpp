// The preparation of the suspected-flaw search: mask shrink and line ends,
// the binary CAD copy with its hole blocks, the packed image copy, the
// four-level maps and the flag map.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "inspection/suspect_search/binary_cad.h"
#include "inspection/suspect_search/mask_shrink.h"
#include "inspection/suspect_search/reduced_maps.h"
#include "inspection/suspect_search/search_state.h"
#include "inspection/suspect_search/settings.h"
#include "inspection/suspect_search/stages.h"
#include "support/gray_image.h"

namespace {

using namespace tarvik;
using testing_support::Gray;

void fill(Gray& g, int x0, int y0, int x1, int y1, uint8_t v) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) g.at(x, y) = v;
}

// Block maps drawn as text: '#' image block, 'M' mask block, 'B' both.
struct BlockMapsText {
    int w = 0, h = 0;
    std::vector<uint8_t> image, mask;
    explicit BlockMapsText(const std::vector<const char*>& rows)
        : w(int(std::strlen(rows[0]))), h(int(rows.size())) {
        for (const char* r : rows)
            for (int x = 0; x < w; ++x) {
                image.push_back(r[x] == '#' || r[x] == 'B' ? 255 : 0);
                mask.push_back(r[x] == 'M' || r[x] == 'B' ? 255 : 0);
            }
    }
};

TEST(SuspectSearchMaskShrink, LineEndsTable) {
    struct Case {
        const char* name;
        std::vector<const char*> rows;
        int endsH, endsV;
    };
    const Case cases[] = {
        {"a horizontal line of nine blocks: two ends sideways, nine below",
         {"...........", ".....M.....", "...........", ".#########.", "...........", "..........."},
         2,
         9},
        {"eight unmasked image blocks cannot tell",
         {"..........", ".....M....", "..........", ".########.", "..........", ".........."},
         kLineEndsUnknown,
         kLineEndsUnknown},
        {"no mask block inside cannot tell",
         {"M..........", "...........", "...........", ".#########.", "...........", "..........."},
         kLineEndsUnknown,
         kLineEndsUnknown},
        {"every image block masked cannot tell",
         {"...........", "...........", "...........", ".BBBBBBBBB.", "...........", "..........."},
         kLineEndsUnknown,
         kLineEndsUnknown},
        {"interior blocks count nothing; a mask beside a block hides that side",
         {"........", ".#####..", ".#####..", ".#####M.", ".#####..", ".#####..", "........"},
         7,
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BlockMapsText m(c.rows);
        int endsH = 0, endsV = 0;
        countLineEnds(m.image.data(), m.mask.data(), m.w, m.h, &endsH, &endsV);
        EXPECT_EQ(endsH, c.endsH);
        EXPECT_EQ(endsV, c.endsV);
    }
}

TEST(SuspectSearchMaskShrink, ErodesOneLayerBeyondTheFirstStateWithEnds) {
    // A cross of lines whose centre is masked (blocks 6..13): the ends show
    // at once, so the mask loses one block layer and is applied.
    Gray img(200, 204, 200), mask(200, 204, 200);
    fill(img, 20, 100, 179, 103, 255);
    fill(img, 100, 20, 103, 179, 255);
    fill(mask, 60, 60, 139, 139, 255);
    fill(mask, 0, 0, 4, 9, 7);  // 50 mask pixels in block (0, 0): never a mask block
    mask.at(203, 50) = 9;       // row padding is not the mask's
    shrinkImageMask(img.data(), mask.data(), 200, 204, 200);
    Gray want(200, 204, 200);
    fill(want, 70, 70, 129, 129, 255);
    want.at(203, 50) = 9;
    EXPECT_EQ(mask.pixels, want.pixels);
}

TEST(SuspectSearchMaskShrink, LeavesTheMaskWhenTheBlocksCannotTell) {
    struct Case {
        const char* name;
        int w, h;
        std::function<void(Gray& img, Gray& mask)> draw;
    };
    const Case cases[] = {
        {"no mask block", 200, 200,
         [](Gray& img, Gray& mask) {
             fill(img, 20, 100, 179, 103, 255);
             fill(mask, 60, 60, 64, 69, 1);  // 50 pixels
         }},
        {"image under 10 px high", 200, 9,
         [](Gray& img, Gray& mask) {
             fill(img, 0, 0, 199, 3, 255);
             fill(mask, 0, 4, 199, 8, 1);
         }},
        // Four block columns: nothing ever erodes, and the line in column 1,
        // hemmed in by the mask in column 2, never shows a vertical end.
        {"30 layers without enough ends", 40, 200,
         [](Gray& img, Gray& mask) {
             fill(img, 12, 10, 17, 189, 255);
             fill(mask, 20, 0, 29, 199, 255);
             fill(mask, 0, 60, 9, 63, 3);  // 40 pixels: an applied mask would lose them
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gray img(c.w, c.w, c.h), mask(c.w, c.w, c.h);
        c.draw(img, mask);
        const Gray before = mask;
        shrinkImageMask(img.data(), mask.data(), c.w, c.w, c.h);
        EXPECT_EQ(mask.pixels, before.pixels);
    }
}

TEST(SuspectSearchBinaryCad, CodesConvertByRegion) {
    // Rows of codes; each region is 4-connected pixels of one code.
    struct Case {
        const char* name;
        std::vector<uint8_t> row, want;
    };
    const Case cases[] = {
        {"pads and lines fill with 255, background codes with 0",
         {0, 160, 160, 0, 170, 0, 180, 150, 151, 0},
         {0, 255, 255, 0, 255, 0, 255, 0, 0, 0}},
        {"152 stays, and 0 and 255 stay", {0, 152, 152, 255, 0}, {0, 152, 152, 255, 0}},
        {"154 after 0 becomes 0", {0, 154, 154, 0}, {0, 0, 0, 0}},
        {"154 after a pad takes the pad's 255", {0, 170, 154, 154}, {0, 255, 255, 255}},
        {"154 touching only 152 on its left stays", {0, 152, 154, 154}, {0, 152, 154, 154}},
        {"column 0 is never a seed", {150, 255, 7, 7}, {150, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int w = int(c.row.size());
        Gray cad(w, w + 3, 2), copy(w, w + 3, 2, 99);
        for (int x = 0; x < w; ++x) cad.at(x, 0) = cad.at(x, 1) = c.row[size_t(x)];
        cad.at(w + 1, 0) = 170;  // the row padding is copied as it is
        makeBinaryCadCopy(cad.data(), copy.data(), w, w + 3, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w; ++x) EXPECT_EQ(copy.at(x, y), c.want[size_t(x)]) << x;
        EXPECT_EQ(copy.at(w + 1, 0), 170);
    }
    // An other code in column 1 reads column 0 before the scan has met the
    // region there: a line that reaches column 1 only a row lower is still
    // 170 then, so the 7 stays.
    {
        Gray cad(3, 3, 3), copy(3, 3, 3);
        const uint8_t codes[3][3] = {{0, 0, 0}, {170, 7, 0}, {170, 170, 0}};
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) cad.at(x, y) = codes[y][x];
        makeBinaryCadCopy(cad.data(), copy.data(), 3, 3, 3);
        EXPECT_EQ(copy.at(1, 1), 7);
        EXPECT_EQ(copy.at(0, 1), 255);
        cad.at(1, 0) = 170;  // met a row earlier: the 7 takes its 255
        cad.at(0, 0) = 170;
        makeBinaryCadCopy(cad.data(), copy.data(), 3, 3, 3);
        EXPECT_EQ(copy.at(1, 1), 255);
    }
    // A region meets its left neighbour in the pixel met first in scan order.
    Gray cad(6, 6, 3), copy(6, 6, 3);
    const uint8_t codes[3][6] = {{0, 0, 0, 0, 9, 0}, {255, 9, 9, 9, 9, 0}, {0, 0, 0, 0, 0, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) cad.at(x, y) = codes[y][x];
    makeBinaryCadCopy(cad.data(), copy.data(), 6, 6, 3);
    EXPECT_EQ(copy.at(4, 0), 0) << "its top pixel's left neighbour is 0";
    EXPECT_EQ(copy.at(1, 1), 0);
}

TEST(SuspectSearchBinaryCad, HoleRegionTest) {
    struct Case {
        const char* name;
        int64_t n;
        int spanX, spanY;
        bool hole;
    };
    const Case cases[] = {
        {"3x3 blocks: 9 / (2 x 2)", 9, 2, 2, true},
        {"one block wide: zero product, infinite quotient", 5, 0, 4, true},
        {"one block high", 5, 4, 0, true},
        {"a single block", 1, 0, 0, true},
        {"quotient 8 / 16 is exactly 0.5", 8, 4, 4, true},
        {"quotient 7 / 16 below 0.5", 7, 4, 4, false},
        {"2777 blocks", 2777, 60, 60, true},
        {"2778 blocks", 2778, 60, 60, false},
        {"spans the whole width", 20, 39, 3, false},
        {"spans the whole height", 20, 3, 29, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isHoleRegion(c.n, c.spanX, c.spanY, 40, 30), c.hole) << c.name;
}

TEST(SuspectSearchBinaryCad, HoleBlocksMarkEnclosedBackground) {
    // 120 x 90 px: 20 x 15 blocks. A pad with an 18 px square hole on block
    // boundaries, a one-block-wide slot in another pad, and a background
    // channel from top to bottom.
    Gray copy(120, 124, 90);
    fill(copy, 0, 0, 59, 89, 255);
    fill(copy, 18, 18, 35, 35, 0);  // blocks 3..5: a 3x3-block hole
    fill(copy, 12, 54, 17, 83, 0);  // block column 2, rows 9..13: a slot
    fill(copy, 66, 0, 77, 89, 255);
    fill(copy, 70, 0, 73, 89, 0);  // a 4 px channel: its blocks stay material
    std::vector<uint8_t> blocks(20 * 15);
    std::vector<int16_t> stack(2 * 20 * 15);
    markHoleBlocks(copy.data(), 120, 124, 90, blocks.data(), stack.data());
    EXPECT_EQ(copy.at(18, 18), 1);
    EXPECT_EQ(copy.at(35, 35), 1);
    EXPECT_EQ(copy.at(12, 54), 1);
    EXPECT_EQ(copy.at(17, 83), 1);
    EXPECT_EQ(copy.at(20, 5), 255);
    EXPECT_EQ(copy.at(100, 40), 0) << "open background spans the map's height";
    EXPECT_EQ(copy.at(71, 40), 0);
    EXPECT_EQ(blocks[size_t(6) * 20 + 16], 128);
    EXPECT_EQ(blocks[size_t(4) * 20 + 4], 1);
}

TEST(SuspectSearchMaps, DarkBrightBorderAroundOnePixel) {
    Gray map(5, 5, 5, 255);
    map.at(2, 2) = 1;
    markDarkBrightBorder(map.data(), 5, 5, 5);
    const uint8_t want[5][5] = {{255, 255, 255, 255, 255},
                                {255, 255, 168, 255, 255},
                                {255, 168, 80, 168, 255},
                                {255, 255, 168, 255, 255},
                                {255, 255, 255, 255, 255}};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(map.at(x, y), want[y][x]) << x << ", " << y;
    // The border keeps its levels, and a map of two rows is left alone.
    Gray edge(4, 4, 4, 255), low(4, 4, 2, 255);
    edge.at(0, 1) = 1;
    low.at(1, 0) = 1;
    markDarkBrightBorder(edge.data(), 4, 4, 4);
    markDarkBrightBorder(low.data(), 4, 4, 2);
    EXPECT_EQ(edge.at(1, 1), 168);
    EXPECT_EQ(edge.at(0, 0), 255);
    EXPECT_EQ(low.at(0, 0), 255);
}

TEST(SuspectSearchMaps, PackedImageCopyClosesOnePixelGaps) {
    Gray img(6, 8, 5);
    fill(img, 0, 0, 5, 4, 255);
    img.at(2, 2) = 0;  // closes
    img.at(4, 1) = 0;
    img.at(4, 2) = 0;  // a two-pixel gap stays
    img.at(0, 3) = 0;  // the border is not filled
    img.at(7, 0) = 3;  // row padding is not copied
    std::vector<uint8_t> copy(30, 77);
    makePackedImageCopy(img.data(), 6, 8, 5, copy.data());
    EXPECT_EQ(copy[2 * 6 + 2], 255);
    EXPECT_EQ(copy[1 * 6 + 4], 0);
    EXPECT_EQ(copy[2 * 6 + 4], 0);
    EXPECT_EQ(copy[3 * 6 + 0], 0);
    EXPECT_EQ(copy[0], 255);
}

TEST(SuspectSearchMaps, FlagMapSamplesOnePixelPerBlock) {
    Gray cad(13, 16, 12), mask(13, 16, 12), binary(13, 16, 12);
    cad.at(0, 0) = 160;  // block (0, 0): unmasked pad
    cad.at(6, 0) = 170;  // block (1, 0): masked line
    mask.at(6, 0) = 1;
    binary.at(0, 6) = 1;  // block (0, 1): hole
    cad.at(6, 6) = 154;   // block (1, 1): other code
    cad.at(7, 7) = 180;   // not a sample pixel
    std::vector<uint8_t> flags(4, 9);
    makeFlagMap(cad.data(), mask.data(), binary.data(), 13, 16, 12, flags.data(), 2, 2);
    EXPECT_EQ(flags, (std::vector<uint8_t>{128, 0, 255, 0}));
}

// The preparation stage on a small call: the maps lie one after the other
// on their plane, and hold the four levels.
TEST(SuspectSearchPreparation, StageFillsTheSharedState) {
    Gray cad(200, 200, 150), cadMask(200, 200, 150), img(120, 124, 90), imgMask(120, 124, 90);
    fill(cad, 40, 30, 160, 120, 170);
    fill(img, 20, 20, 100, 70, 255);
    tarvik::SuspectSearchCall call;
    call.cad = cad.data();
    call.cadMask = cadMask.data();
    call.cadWidth = call.cadStride = 200;
    call.cadHeight = 150;
    call.img = img.data();
    call.imgMask = imgMask.data();
    call.imgWidth = 120;
    call.imgStride = 124;
    call.imgHeight = 90;
    tarvik::SuspectSearch search(call, tarvik::deriveSearchSettings(call), 4000);
    tarvik::prepareSearchPlanes(search);
    const tarvik::PreparedImages& p = search.prepared;
    EXPECT_EQ(p.binaryCad[size_t(50) * 200 + 60], 255);
    EXPECT_EQ(p.packedImage[size_t(30) * 120 + 30], 255);
    const tarvik::ReducedMaps& m = p.maps;
    ASSERT_EQ(m.cadWidth, 33);
    ASSERT_EQ(m.imageHeight, 15);
    EXPECT_EQ(m.cadFlags, m.cad + 33 * 25);
    EXPECT_EQ(m.image, m.cadFlags + 33 * 25);
    EXPECT_EQ(m.imageMask, m.image + 20 * 15);
    EXPECT_EQ(m.cad[0], 1);
    EXPECT_EQ(m.cad[size_t(12) * 33 + 16], 255);
    EXPECT_EQ(m.image[size_t(7) * 20 + 8], 255);
    for (size_t i = 0; i < size_t(33) * 25; ++i) {
        const uint8_t v = m.cad[i];
        ASSERT_TRUE(v == 1 || v == 80 || v == 168 || v == 255) << i;
    }
    EXPECT_EQ(m.cadFlags[size_t(12) * 33 + 16], 128);
    EXPECT_EQ(m.imageMask[0], 0);
}

}  // namespace
