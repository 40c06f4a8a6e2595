#include "inspection/inspect/checks/nearest_piece.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "region_sketch.h"

namespace {

using region_sketch::box;
using region_sketch::Gray;
using region_sketch::plane;
using Draw = std::function<void(Gray&)>;

// Scratch memory with two int16 entries for each window pixel, 28800 in all.
std::vector<int16_t> windowStack() { return std::vector<int16_t>(size_t(120) * 120 * 2); }

TEST(IsolateNearestPiece, MissingCodePerClass) {
    // Material only beyond ring 29 is not found, and it is cleared.
    const struct {
        int featureClass, code;
    } cases[] = {{1, 24}, {2, 201}, {3, 9}, {0, 18}, {5, 18}, {-1, 18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.featureClass);
        Gray win = plane(120);
        // Ring r covers 60 - r to 60 + r on both axes, so ring 29 ends at 31 and 89; both boxes
        // stop one pixel outside it.
        box(win, 0, 0, 30, 30, 255);
        box(win, 90, 60, 119, 60, 255);
        std::vector<int16_t> stack = windowStack();
        float score = 0.0f;
        bool spans = true;
        EXPECT_EQ(tarvik::isolateNearestPiece(stack.data(), win.data(), 10, 10, c.featureClass,
                                              &score, &spans),
                  c.code);
        EXPECT_EQ(score, 999.0f);
        EXPECT_FALSE(spans);
        EXPECT_EQ(region_sketch::count(win, 0), 120 * 120);
    }
}

TEST(IsolateNearestPiece, CaseTable) {
    struct Case {
        const char* name;
        // Margins left out of the spans check: with bandY 10 a piece must reach from row 10 to row
        // 109.
        int bandX, bandY;
        Draw draw;
        Draw kept;  // the one piece expected, drawn in 255 on an empty window
        bool spans;
    };
    const Case cases[] = {
        {"ring 15 before ring 20", 10, 10,
         [](Gray& g) {
             box(g, 58, 75, 62, 78, 255);
             box(g, 36, 58, 40, 62, 255);
         },
         [](Gray& g) { box(g, 58, 75, 62, 78, 255); }, false},
        {"on one ring: the bottom row before the right column", 10, 10,
         [](Gray& g) {
             // Both boxes touch ring 10, at column 70 and at row 70. The winner is drawn in 200
             // but expected in 255.
             box(g, 70, 55, 72, 56, 255);
             box(g, 55, 70, 56, 72, 200);
         },
         [](Gray& g) { box(g, 55, 70, 56, 72, 255); }, false},
        {"on one ring: the right column before the top row", 10, 10,
         [](Gray& g) {
             box(g, 55, 48, 56, 50, 255);
             box(g, 70, 55, 72, 56, 255);
         },
         [](Gray& g) { box(g, 70, 55, 72, 56, 255); }, false},
        {"vertical bar across the inner rows spans", 10, 10,
         [](Gray& g) { box(g, 55, 10, 65, 109, 255); },
         [](Gray& g) { box(g, 55, 10, 65, 109, 255); }, true},
        {"one row short does not", 10, 10, [](Gray& g) { box(g, 55, 11, 65, 109, 255); },
         [](Gray& g) { box(g, 55, 11, 65, 109, 255); }, false},
        {"horizontal bar across the inner columns spans", 20, 0,
         [](Gray& g) { box(g, 20, 55, 99, 65, 255); },
         [](Gray& g) { box(g, 20, 55, 99, 65, 255); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gray win = plane(120), expected = plane(120);
        c.draw(win);
        c.kept(expected);
        std::vector<int16_t> stack = windowStack();
        float score = -3.0f;
        // Starts at the opposite of the expected value, so the check fails unless the call writes
        // the flag.
        bool spans = !c.spans;
        EXPECT_EQ(tarvik::isolateNearestPiece(stack.data(), win.data(), c.bandX, c.bandY, 2,
                                              &score, &spans),
                  0);
        // A found piece leaves the caller's score alone, unlike the 999 of the not-found case.
        EXPECT_EQ(score, -3.0f);
        EXPECT_EQ(spans, c.spans);
        EXPECT_EQ(win.pixels, expected.pixels);
    }
}

}  // namespace
