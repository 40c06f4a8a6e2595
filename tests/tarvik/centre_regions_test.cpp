/*
 * Draws small CAD and image windows, 120 by 120 with the centre at (60, 60), and checks how image
 * pieces near the centre are scored, marked or erased and when image material counts as joining
 * two CAD regions. The table rows hold draw functions rather than finished planes; the loops run
 * them on new planes for each row, because measuring changes pixels in the planes it gets. Box
 * corners are inclusive throughout, so columns 20 to 39 are 20 pixels.
 */
#include "inspection/inspect/checks/centre_regions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "region_sketch.h"

namespace {

using region_sketch::box;
using region_sketch::Gray;
using region_sketch::plane;
using Draw = std::function<void(Gray&)>;

// A callable that draws nothing; an empty std::function in its place would throw when the loop
// calls it.
const Draw kNone = [](Gray&) {};

// Two int16_t for each pixel of the 120 by 120 window.
std::vector<int16_t> windowStack() { return std::vector<int16_t>(size_t(120) * 120 * 2); }

// Takes differences between corner coordinates, not pixel counts: the blob over columns 57..62 and
// rows 56..65 gives diagonal(5, 9), about 10.3. The heights expected in the table count rows
// instead, so a speck over rows 58..62 scores 5.
float diagonal(int w, int h) { return static_cast<float>(std::sqrt(double(w * w + h * h))); }

TEST(MeasureCentreRegion, CaseTable) {
    // A horizontal CAD line across the inner area (bands 5), and one at the
    // centre that is not centred left to right (5..109), for the skeleton walk.
    const Draw acrossLine = [](Gray& g) { box(g, 5, 40, 114, 50, 255); };
    const Draw offCentreLine = [](Gray& g) { box(g, 5, 55, 109, 65, 255); };
    auto onOffCentreLine = [](std::vector<std::pair<int, int>> columnRuns) {
        // Captures by value because the returned Draw outlives columnRuns, which ends with this
        // call.
        return Draw([=](Gray& g) {
            for (auto [x0, x1] : columnRuns) box(g, x0, 55, x1, 65, 255);
        });
    };
    struct Case {
        const char* name;
        Draw cad, img;
        bool isLine;
        float score;
        bool lineBroken;
        int posX, posY;
    };
    // Where pos moves, it is the middle of the piece's box, rounded down: columns 62..109 give 85
    // and rows 55..65 give 60. That piece wins over 25..57, whose middle 41 lies 19 from the
    // centre against 25. In the rows where pos stays put, it is the centre itself.
    const Case cases[] = {
        {"empty image window", acrossLine, kNone, true, 0.0f, false, 60, 60},
        {"60-pixel blob on no CAD material: its box diagonal", acrossLine,
         [](Gray& g) { box(g, 57, 56, 62, 65, 255); }, false, diagonal(5, 9), false, 60, 60},
        {"10-pixel speck beside a CAD line: its height, then the image line is measured",
         acrossLine,
         [](Gray& g) {
             box(g, 5, 40, 114, 50, 255);
             box(g, 60, 58, 61, 62, 255);
         },
         false, 5.0f, false, 60, 60},
        {"speck with other image material but no CAD: measured, its diagonal", kNone,
         [](Gray& g) {
             box(g, 60, 58, 61, 62, 255);
             box(g, 10, 10, 20, 20, 255);
         },
         false, diagonal(1, 4), false, 60, 60},
        {"after a speck, a piece with CAD only elsewhere: its smaller diagonal keeps the extent",
         acrossLine,
         [](Gray& g) {
             // The second piece's diagonal is only about 2.8, so the speck's height of 5 remains
             // the score.
             box(g, 60, 58, 61, 62, 255);
             box(g, 60, 90, 62, 92, 255);
         },
         false, 5.0f, false, 60, 60},
        {"a lone speck with no CAD at all is erased: its height", kNone,
         [](Gray& g) { box(g, 60, 58, 61, 62, 255); }, false, 5.0f, false, 60, 60},
        {"centred CAD line, image line 11 shorter: broken", [](Gray& g) { box(g, 10, 55, 109, 65, 255); },
         [](Gray& g) { box(g, 20, 55, 97, 65, 255); }, true, 0.0f, true, 60, 60},
        {"the same off a line", [](Gray& g) { box(g, 10, 55, 109, 65, 255); },
         [](Gray& g) { box(g, 20, 55, 97, 65, 255); }, false, 0.0f, false, 60, 60},
        {"image line 10 shorter: whole", [](Gray& g) { box(g, 10, 55, 109, 65, 255); },
         [](Gray& g) { box(g, 15, 55, 104, 65, 255); }, true, 0.0f, false, 60, 60},
        {"vertical centred CAD line, image 11 shorter: broken",
         [](Gray& g) { box(g, 55, 10, 65, 109, 255); },
         [](Gray& g) { box(g, 55, 20, 65, 97, 255); }, true, 0.0f, true, 60, 60},
        {"two long pieces along the skeleton: broken, pos at the farther", offCentreLine,
         onOffCentreLine({{25, 57}, {62, 109}}), true, 0.0f, true, 85, 60},
        {"a short piece met before the first long one does not move pos", offCentreLine,
         onOffCentreLine({{5, 8}, {25, 57}, {62, 100}}), true, 0.0f, true, 81, 60},
        {"after a long piece a short farther one moves pos; one long piece: whole",
         offCentreLine, onOffCentreLine({{25, 57}, {100, 102}}), true, 0.0f, false, 101, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gray cad = plane(120), img = plane(120);
        c.cad(cad);
        c.img(img);
        std::vector<int16_t> stack = windowStack();
        // The starting values are ones no row expects for pos and score, and the opposite of what
        // most rows expect for broken, so an output left unwritten shows up, even for an empty
        // window.
        bool broken = true;
        int pos[2] = {-7, -7};
        float score = -7.0f;
        // The image plane comes before the CAD plane here, while countCentreRegions takes the CAD
        // first; both have the same type, so the compiler won't catch a swap.
        tarvik::measureCentreRegion(stack.data(), img.data(), cad.data(), 5, 5, c.isLine, &broken,
                                    pos, &score);
        EXPECT_FLOAT_EQ(score, c.score);
        EXPECT_EQ(broken, c.lineBroken);
        EXPECT_EQ(pos[0], c.posX);
        EXPECT_EQ(pos[1], c.posY);
    }
}

// The inner area starts 5 pixels in, and the speck has 2 by 5 pixels. A value of 128 marks a piece
// as measured, 0 as erased, and 255 means it was left alone.
TEST(MeasureCentreRegion, MarksTheMeasuredPieceAndErasesSpecks) {
    Gray cad = plane(120), img = plane(120);
    box(cad, 5, 40, 114, 50, 255);
    box(img, 5, 40, 114, 50, 255);
    box(img, 60, 58, 61, 62, 255);  // speck
    box(img, 10, 90, 30, 100, 255);  // a piece on no CAD material
    std::vector<int16_t> stack = windowStack();
    bool broken = false;
    int pos[2];
    float score = 0;
    tarvik::measureCentreRegion(stack.data(), img.data(), cad.data(), 5, 5, false, &broken, pos,
                                &score);
    EXPECT_EQ(img.at(60, 60), 0);    // erased speck
    EXPECT_EQ(img.at(60, 45), 128);  // measured piece
    EXPECT_EQ(cad.at(60, 45), 128);  // the CAD piece under it
    EXPECT_EQ(img.at(20, 95), 255);  // untouched
}

TEST(CountCentreRegions, CaseTable) {
    auto pads = [](int secondPadPixelsOver225) {
        // The second pad sits exactly on the size limit: 15 by 15 is 225 pixels, which is too
        // small to count, and one more pixel in column 95 makes it 226. With 0 extra pixels the
        // box is skipped, as its last row would lie above its first.
        return Draw([=](Gray& g) {
            box(g, 20, 50, 39, 64, 255);  // 300 pixels
            box(g, 80, 50, 94, 64, 255);  // 225 pixels
            if (secondPadPixelsOver225 > 0) box(g, 95, 50, 95, 50 + secondPadPixelsOver225 - 1, 255);
        });
    };
    const Draw bridge = [](Gray& g) { box(g, 30, 55, 89, 59, 255); };
    struct Case {
        const char* name;
        Draw cad, img;
        int count;   // markRegionsAroundCentre
        int result;  // countCentreRegions
    };
    const Case cases[] = {
        {"bridge joining pads of 300 and 226 pixels", pads(1), bridge, 2, 2},
        {"one of the pads has 225 pixels", pads(0), bridge, 1, 0},
        {"the bridge reaches only the larger pad", pads(1),
         [](Gray& g) { box(g, 30, 55, 70, 59, 255); }, 1, 0},
        {"image material off the eight directions and 60 out along one", pads(1),
         [](Gray& g) {
             // These columns are 15 to 20 right of the centre and the rows 25 to 30 below it, so
             // no pixel lies on a diagonal, where both distances would be equal.
             box(g, 75, 85, 80, 90, 255);
             box(g, 0, 55, 0, 65, 255);
         },
         1, 0},
        {"empty image window", pads(1), kNone, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gray cad = plane(120), img = plane(120);
        c.cad(cad);
        c.img(img);
        const Gray cadBefore = cad, imgBefore = img;
        std::vector<int16_t> stack = windowStack();
        // Filled with 9 so that the result can't depend on the caller clearing the work buffer.
        std::vector<uint8_t> work(2 * 120 * 120, 9);
        EXPECT_EQ(tarvik::countCentreRegions(stack.data(), work.data(), cad.data(), img.data()),
                  c.result);
        // Compared before markRegionsAroundCentre runs, since that call is handed the same planes
        // directly and the check concerns countCentreRegions alone.
        EXPECT_EQ(cad.pixels, cadBefore.pixels);
        EXPECT_EQ(img.pixels, imgBefore.pixels);
        int count = -1;
        tarvik::markRegionsAroundCentre(stack.data(), img.data(), cad.data(), &count);
        EXPECT_EQ(count, c.count);
    }
}

}  // namespace
