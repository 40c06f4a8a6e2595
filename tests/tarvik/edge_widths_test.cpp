/*
 * Checks how far extra (255) and missing (128) regions reach from the nearest edge pixel (1),
 * using drawn planes with known distances. A helper supplies the buffers, makes the call and
 * gathers both widths and positions into one comparable value. The call rewrites the difference
 * and edge planes in place, so a scene serves for one measurement and must be copied or redrawn
 * for another.
 */
#include "inspection/inspect/windows/edge_widths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "inspection/inspect/work_memory.h"
#include "region_sketch.h"

namespace {

using region_sketch::box;
using region_sketch::Gray;
using region_sketch::line;
using region_sketch::plane;

// Equality is exact even for the floats; the scenes are laid out so that the expected widths are
// whole numbers.
struct Widths {
    float extra;
    int extraX, extraY;
    float missing;
    int missingX, missingY;
    bool operator==(const Widths&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Widths& w) {
    return os << "extra " << w.extra << " at (" << w.extraX << ", " << w.extraY << "), missing "
              << w.missing << " at (" << w.missingX << ", " << w.missingY << ")";
}

Widths measure(Gray& diff, Gray& edges, int bandX = 0, int bandY = 0) {
    std::vector<int16_t> stack(size_t(diff.width) * diff.height * 2);
    std::vector<int32_t> edgePoints(size_t(diff.width) * diff.height * 2);
    // 7 for the positions and -1 for the widths match no expected result, so an output the call
    // leaves unwritten makes the comparison fail.
    int posExtra[2] = {7, 7}, posMissing[2] = {7, 7};
    Widths w{-1, 0, 0, -1, 0, 0};
    tarvik::measureEdgeWidths(stack.data(), edgePoints.data(), diff.data(), edges.data(),
                              diff.width, posExtra, &w.extra, posMissing, &w.missing, bandX,
                              bandY);
    w.extraX = posExtra[0];
    w.extraY = posExtra[1];
    w.missingX = posMissing[0];
    w.missingY = posMissing[1];
    return w;
}

// Nothing measured is reported as width 0 at (-1, -1), not as untouched outputs.
constexpr Widths kNothing{0.0f, -1, -1, 0.0f, -1, -1};

TEST(MeasureEdgeWidths, NothingInTheCentralSquareClearsTheRest) {
    Gray diff = plane(120);
    box(diff, 2, 2, 20, 20, 255);      // outside the central square
    box(diff, 95, 90, 110, 100, 128);  // likewise
    Gray edges = plane(120);
    line(edges, 0, 70, 119, 70, 1);
    EXPECT_EQ(measure(diff, edges), kNothing);
    EXPECT_EQ(diff.pixels, plane(120).pixels);
    EXPECT_EQ(edges.pixels, plane(120).pixels);
}

TEST(MeasureEdgeWidths, CaseTable) {
    struct Case {
        const char* name;
        int n, bandX, bandY;
        std::function<void(Gray& diff, Gray& edges)> draw;
        Widths expected;
    };
    const Case cases[] = {
        {"single extra pixel, an edge 3 pixels below it",
         120,
         0,
         0,
         [](Gray& d, Gray& e) {
             // Edges count only up to 3 pixels from the region: row 63 is kept and gives 63 - 60 =
             // 3, while row 64 in the next case is cleared and leaves nothing to measure against.
             d.at(60, 60) = 255;
             line(e, 50, 63, 70, 63, 1);
         },
         {3.0f, 60, 60, 0.0f, -1, -1}},
        {"single extra pixel, the edge 4 below is cleared: width 0", 120, 0, 0,
         [](Gray& d, Gray& e) {
             d.at(60, 60) = 255;
             line(e, 50, 64, 70, 64, 1);
         },
         kNothing},
        {"5-pixel bump on a straight edge: its top row",
         120,
         0,
         0,
         [](Gray& d, Gray& e) {
             // The whole top row ties at 70 - 65 = 5; the first pixel in scan order, (55, 65), is
             // reported.
             box(d, 55, 65, 64, 69, 255);
             line(e, 0, 70, 119, 70, 1);
         },
         {5.0f, 55, 65, 0.0f, -1, -1}},
        {"bump and 4-pixel notch on the same edge",
         120,
         0,
         0,
         [](Gray& d, Gray& e) {
             box(d, 50, 65, 54, 69, 255);
             // Below the edge the farthest row is the bottom one: 74 - 70 = 4, first met at column
             // 62.
             box(d, 62, 71, 66, 74, 128);
             line(e, 0, 70, 119, 70, 1);
         },
         {5.0f, 50, 65, 4.0f, 62, 74}},
        {"the larger of two extra regions is measured",
         120,
         0,
         0,
         [](Gray& d, Gray& e) {
             box(d, 44, 67, 46, 69, 255);  // 9 pixels, 3 high
             box(d, 60, 66, 70, 69, 255);  // 44 pixels, 4 high
             line(e, 0, 70, 119, 70, 1);
         },
         {4.0f, 60, 66, 0.0f, -1, -1}},
        {"120 window: margin 10, an outline pixel 15 from the border counts",
         120,
         0,
         0,
         [](Gray& d, Gray& e) {
             box(d, 15, 59, 59, 61, 255);
             line(e, 60, 0, 60, 119, 1);
         },
         {45.0f, 15, 59, 0.0f, -1, -1}},
        {"240 plane: margin 20, it does not",
         240,
         0,
         0,
         [](Gray& d, Gray& e) {
             // Columns below 20 are skipped, so the width is 120 - 20 = 100 rather than 105 from
             // column 15.
             box(d, 15, 119, 119, 121, 255);
             line(e, 120, 0, 120, 239, 1);
         },
         {100.0f, 20, 119, 0.0f, -1, -1}},
        {"box wholly within margin + bandX of the border: width 0", 120, 50, 0,
         [](Gray& d, Gray& e) {
             // Margin 10 plus band 50 makes 60, and columns 40..55 all lie short of it, although
             // the edge is right beside the box.
             box(d, 40, 58, 55, 62, 255);
             line(e, 56, 0, 56, 119, 1);
         },
         kNothing},
        {"missing region within margin + bandY: width 0", 120, 0, 45,
         [](Gray& d, Gray& e) {
             box(d, 58, 40, 62, 54, 128);
             line(e, 0, 39, 119, 39, 1);
         },
         kNothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gray diff = plane(c.n), edges = plane(c.n);
        c.draw(diff, edges);
        EXPECT_EQ(measure(diff, edges, c.bandX, c.bandY), c.expected);
        // No other value may remain in the difference plane once the call returns.
        for (uint8_t v : diff.pixels) ASSERT_TRUE(v == 0 || v == 255 || v == 128);
    }
}

TEST(MeasureEdgeWidths, LeavesOnlyTheOutlinesAndTheNearbyEdges) {
    Gray diff = plane(120), edges = plane(120);
    box(diff, 50, 50, 54, 54, 255);
    line(edges, 0, 56, 119, 56, 1);
    measure(diff, edges);
    Gray outline = plane(120);
    box(outline, 50, 50, 54, 54, 255);
    box(outline, 51, 51, 53, 53, 0);
    EXPECT_EQ(diff.pixels, outline.pixels);
    Gray nearby = plane(120);
    // The box's columns 50..54 widened by 3 give 47..57; the rest of the row is cleared.
    line(nearby, 47, 56, 57, 56, 1);
    EXPECT_EQ(edges.pixels, nearby.pixels);
}

TEST(MeasureEdgeWidths, ManyMoreEdgePointsGiveTheSameResult) {
    // Edges above and below a large region: the outline pixel farthest from
    // both is halfway down its left side. Two more edge rows above the region
    // add some 250 edge points without moving that pixel; the row below,
    // collected last, decides it.
    auto scene = [](bool manyEdges, Gray& diff, Gray& edges) {
        // At row 121 both edge rows are 62 away: 121 - 59 and 183 - 121. If row 183 were lost, the
        // bottom row would win with 180 - 59 = 121.
        box(diff, 60, 60, 180, 180, 255);
        line(edges, 57, 59, 183, 59, 1);
        line(edges, 57, 183, 183, 183, 1);
        if (manyEdges) box(edges, 57, 57, 183, 58, 1);
    };
    Gray d1 = plane(240), e1 = plane(240), d2 = plane(240), e2 = plane(240);
    scene(false, d1, e1);
    scene(true, d2, e2);
    // Has to be counted before measuring, which clears edge pixels. Four rows of 127 make 508.
    EXPECT_GT(region_sketch::count(e2, 1), 500);
    const Widths few = measure(d1, e1);
    EXPECT_EQ(few, (Widths{62.0f, 60, 121, 0.0f, -1, -1}));
    EXPECT_EQ(measure(d2, e2), few);
}

// The inspection's work memory holds the edge points of a whole 240x240
// plane: an extra region filling the plane but for its centre pixel, edges
// everywhere but in the 21x21 square around that pixel. The outline pixels
// lie 10 pixels from the nearest edges, the first of them above the centre.
TEST(MeasureEdgeWidths, TheWorkMemoryHoldsTheEdgePointsOfAWholePlane) {
    Gray diff = plane(240, 255), edges = plane(240, 1);
    diff.at(120, 120) = 0;
    box(edges, 110, 110, 130, 130, 0);
    // Copied before the first call alters them, for the second run with the helper's own buffers.
    Gray diff2 = diff, edges2 = edges;

    tarvik::InspectWorkMemory memory;
    int posExtra[2] = {7, 7}, posMissing[2] = {7, 7};
    float extra = -1.0f, missing = -1.0f;
    tarvik::measureEdgeWidths(memory.fillScratch(), memory.edgePoints(), diff.data(),
                              edges.data(), 240, posExtra, &extra, posMissing, &missing, 0, 0);
    const Widths fromMemory{extra, posExtra[0], posExtra[1], missing, posMissing[0], posMissing[1]};
    // Pixel (120, 119) borders the empty centre from above; the nearest edge row is 109, and 119 -
    // 109 = 10.
    EXPECT_EQ(fromMemory, (Widths{10.0f, 120, 119, 0.0f, -1, -1}));
    EXPECT_EQ(measure(diff2, edges2), fromMemory);
    // The last edge point collected is the plane's last pixel.
    const size_t last = 240 * 240 - 21 * 21 - 1;
    // Points are stored as pairs: 57600 - 441 = 57159 of them, so the last has index 57158.
    EXPECT_EQ(memory.edgePoints()[2 * last], 239);
    EXPECT_EQ(memory.edgePoints()[2 * last + 1], 239);
}

}  // namespace
