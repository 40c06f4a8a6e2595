/*
 * Checks two functions that compare a CAD window with an image window, using small drawn scenes. A
 * case draws both planes, the call writes a map of the differences and fills enclosed voids in the
 * image in place, so copies of the image are taken before the call. In the map 0 means no mark, 64
 * a filled void, 127 a void left open and 255 extra material.
 */
#include "inspection/inspect/checks/difference_regions.h"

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

const Draw kNone = [](Gray&) {};

// Two entries per pixel of an n by n window; the cast makes the product size_t rather than int.
std::vector<int16_t> stackFor(int n) { return std::vector<int16_t>(size_t(n) * n * 2); }

TEST(DiffRegionsSigned, CaseTable) {
    const Draw solid = [](Gray& g) { box(g, 30, 30, 90, 90, 255); };
    auto solidWith = [&](Draw more) {
        // Copies both callables, so the returned Draw outlives this helper's parameter.
        return Draw([=](Gray& g) {
            solid(g);
            more(g);
        });
    };
    auto hole = [](int x0, int y0, int x1, int y1) {
        return Draw([=](Gray& g) { box(g, x0, y0, x1, y1, 0); });
    };
    struct Case {
        const char* name;
        Draw cad, img;
        bool found;
        int maxWidth, maxHeight;
        bool clean;
        Draw filled;  // drawn over the image window as it is expected afterwards
    };
    // Boxes include both corners, so 59..61 is 3 pixels. Of the two voids one is 3 wide and 5
    // high, the other 5 wide and 3 high, so the expected 5 and 5 come from different voids. The
    // open notch is 5 wide and keeps a core 3 wide after one erosion, hence not clean.
    const Case cases[] = {
        {"matching windows", solid, solid, false, 0, 0, true, kNone},
        {"3x3 void at the centre: enclosed and filled", solid, solidWith(hole(59, 59, 61, 61)),
         true, 3, 3, true, [](Gray& g) { box(g, 59, 59, 61, 61, 255); }},
        {"two voids: width and height raised separately", solid,
         solidWith([](Gray& g) {
             box(g, 50, 58, 52, 62, 0);
             box(g, 66, 59, 70, 61, 0);
         }),
         true, 5, 5, true,
         [](Gray& g) {
             box(g, 50, 58, 52, 62, 255);
             box(g, 66, 59, 70, 61, 255);
         }},
        {"notch open to the background: not enclosed, left open", solid,
         solidWith(hole(58, 30, 62, 62)), false, 0, 0, false, kNone},
        {"void outside the central square is not examined", solid,
         solidWith(hole(33, 33, 35, 35)), false, 0, 0, true, kNone},
        {"3x3 extra material at the centre survives one erosion", kNone,
         [](Gray& g) { box(g, 59, 59, 61, 61, 255); }, false, 0, 0, false, kNone},
        {"2x2 extra material goes with one erosion", kNone,
         [](Gray& g) { box(g, 60, 60, 61, 61, 255); }, false, 0, 0, true, kNone},
        {"one-pixel line of extra material goes with one erosion", kNone,
         [](Gray& g) { box(g, 50, 60, 70, 60, 255); }, false, 0, 0, true, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The map starts at 9, which is no valid mark, so a pixel left unwritten in the central
        // square is caught below.
        Gray cad = plane(120), img = plane(120), diff = plane(120, 9);
        c.cad(cad);
        c.img(img);
        Gray expected = img;
        c.filled(expected);
        std::vector<int16_t> stack = stackFor(120);
        // Neither -1 is ever expected: without a void the call still has to write 0 to both.
        int width = -1, height = -1;
        bool clean = false;
        EXPECT_EQ(tarvik::diffRegionsSigned(stack.data(), diff.data(), cad.data(), img.data(),
                                            &width, &height, &clean),
                  c.found);
        EXPECT_EQ(width, c.maxWidth);
        EXPECT_EQ(height, c.maxHeight);
        EXPECT_EQ(clean, c.clean);
        EXPECT_EQ(img.pixels, expected.pixels);
        // In the central square, 45..75 both ways, only filled voids may stay marked. A failed
        // ASSERT ends the whole test, not just this case.
        for (int y = 45; y <= 75; ++y)
            for (int x = 45; x <= 75; ++x) {
                const uint8_t v = diff.at(x, y);
                ASSERT_TRUE(v == 0 || v == 64) << x << "," << y << " holds " << int(v);
            }
    }
}

TEST(DiffRegionsSigned, MapMarksExtraMissingAndOpenRegions) {
    // Extra material far from the centre keeps its 255 (less one erosion
    // layer); the notch open to the background stays 127 outside the central
    // square after its central part is erased.
    Gray cad = plane(120), img = plane(120), diff = plane(120);
    box(cad, 30, 30, 90, 90, 255);
    box(img, 30, 30, 90, 90, 255);
    box(img, 5, 5, 14, 14, 255);     // extra
    box(img, 58, 30, 62, 44, 0);     // notch from the top edge...
    // Only column 60 enters the central square, so one erosion removes that part entirely and the
    // window ends clean, unlike the 5-pixel notch in the table.
    box(img, 60, 45, 60, 60, 0);     // ...narrowing to one pixel into the centre
    std::vector<int16_t> stack = stackFor(120);
    int w, h;
    bool clean;
    EXPECT_FALSE(tarvik::diffRegionsSigned(stack.data(), diff.data(), cad.data(), img.data(), &w,
                                           &h, &clean));
    EXPECT_EQ(diff.at(10, 10), 255);
    EXPECT_EQ(diff.at(5, 5), 0);
    EXPECT_EQ(diff.at(60, 35), 127);
    EXPECT_EQ(diff.at(60, 55), 0);  // eroded away
    EXPECT_TRUE(clean);
}

TEST(DiffMaskRegions, CaseTable) {
    constexpr int n = 40;
    const Draw full = [](Gray& g) { box(g, 0, 0, n - 1, n - 1, 255); };
    auto fullWithHole = [&](int x0, int y0, int x1, int y1) {
        return Draw([=](Gray& g) {
            full(g);
            box(g, x0, y0, x1, y1, 0);
        });
    };
    struct Case {
        const char* name;
        Draw cad, img;
        bool filled;
    };
    // In the first four cases the CAD covers the whole window and there is no background, so
    // touching the border is enough to leave a void open. In the last the notch starts at row 10,
    // the square's top row, and meets the background at row 9.
    const Case cases[] = {
        {"enclosed void", full, fullWithHole(18, 18, 20, 21), true},
        {"void at the top-left corner", full, fullWithHole(0, 0, 2, 2), false},
        {"void on the right border", full, fullWithHole(n - 3, 10, n - 1, 12), false},
        {"void on the bottom border", full, fullWithHole(10, n - 2, 12, n - 1), false},
        {"notch open to the background",
         [](Gray& g) { box(g, 10, 10, 30, 30, 255); },
         [](Gray& g) {
             box(g, 10, 10, 30, 30, 255);
             box(g, 18, 10, 20, 20, 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gray cad = plane(n), img = plane(n), diff = plane(n, 9);
        c.cad(cad);
        c.img(img);
        const Gray before = img;
        std::vector<int16_t> stack = stackFor(n);
        tarvik::diffMaskRegions(stack.data(), diff.data(), cad.data(), img.data(), n);
        // Each image differs from its CAD by one void only, so filling it must give exactly the
        // CAD plane.
        EXPECT_EQ(img.pixels, c.filled ? cad.pixels : before.pixels);
        for (int i = 0; i < n * n; ++i) {
            const bool differs = cad.pixels[i] != before.pixels[i];
            ASSERT_EQ(diff.pixels[i], !differs ? 0 : c.filled ? 64 : 127) << i;
        }
    }
}

}  // namespace
