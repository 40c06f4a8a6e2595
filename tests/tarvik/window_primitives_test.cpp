/*
 * Pins down the small helpers that inspect CAD images and 120 by 120 windows, mostly through one
 * table. Each entry draws its own image or point list, calls a helper and returns the results as
 * doubles; the loop at the end compares them with the expected list at float precision. Images
 * start out zero, so an entry sets only the pixels its rule depends on. A separate test checks the
 * erosion on random images against a plain loop.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "inspection/inspect/windows/cad_lookups.h"
#include "inspection/inspect/windows/point_lists.h"
#include "inspection/inspect/windows/window_edits.h"
#include "inspection/inspect/windows/window_tests.h"
#include "support/gray_image.h"

namespace {

using testing_support::Gray;
using Outputs = std::vector<double>;

// The helpers called on this image are given no width or stride, so it must be exactly 120 wide
// without padding.
Gray window() { return Gray(120, 120, 120); }

// A CAD image with a stride wider than its rows.
Gray cad() { return Gray(200, 208, 200); }

void box(Gray& g, int x0, int y0, int x1, int y1, uint8_t v) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) g.at(x, y) = v;
}

// Returning double lets the result go straight into a braced Outputs list, where a non-constant
// int would be a narrowing error.
double classAt(const Gray& g, int x, int y, bool firstSquareOnly = false) {
    return tarvik::cadClassAt(g.data(), g.width, g.stride, g.height, x, y, firstSquareOnly);
}

// x, y and d start at values no search can return, so an output that was never written shows in
// the result. The order is value, x, y, distance.
Outputs nearest(const Gray& g, int cx, int cy, bool climb) {
    int x = -7, y = -7;
    float d = -1;
    const int v = tarvik::nearestSetPixelValue(g.data(), cx, cy, &x, &y, &d, climb);
    return {double(v), double(x), double(y), double(d)};
}

double is151(const Gray& g, int x, int y, int n) {
    return tarvik::nearestCodeIsPadBackground(g.data(), g.width, g.stride, g.height, x, y, n);
}

struct Case {
    const char* name;
    std::function<Outputs()> run;
    Outputs expected;
};

TEST(WindowPrimitives, Table) {
    const float missing = -FLT_MAX, nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        // cadClassAt: the last classifying pixel of the first square that has one.
        {"160 then 170 in row-major order inside 7x7", [] {
             // Row 102 comes after row 98, so 170 is met last and its class 2 wins. In this table
             // 160 gives 1, 170 gives 2, 180 gives 3 and 152 gives 5.
             Gray g = cad();
             g.at(98, 98) = 160;
             g.at(101, 102) = 170;
             return Outputs{classAt(g, 100, 100)};
         }, {2}},
        {"170 then 160 in row-major order", [] {
             Gray g = cad();
             g.at(103, 97) = 170;
             g.at(97, 98) = 160;
             return Outputs{classAt(g, 100, 100)};
         }, {1}},
        {"a code of no class last gives 0", [] {
             Gray g = cad();
             g.at(100, 100) = 180;
             g.at(100, 101) = 200;
             return Outputs{classAt(g, 100, 100)};
         }, {0}},
        {"151 at distance 10 turns 1 into 3, at 11 it does not", [] {
             Gray g = cad(), h = cad();
             g.at(100, 100) = h.at(100, 100) = 160;
             // Distance here is the larger of the two offsets: (110, 90) is 10 away in both
             // directions and still counts.
             g.at(110, 90) = 151;
             h.at(111, 100) = 151;
             return Outputs{classAt(g, 100, 100), classAt(h, 100, 100)};
         }, {3, 1}},
        {"152 in the first classifying square wins over 160 and a near 151", [] {
             Gray g = cad();
             g.at(97, 97) = 160;
             g.at(103, 103) = 152;
             g.at(104, 104) = 160;
             g.at(100, 105) = 151;
             return Outputs{classAt(g, 100, 100)};
         }, {5}},
        {"152 outside the first square that classified is not seen", [] {
             Gray g = cad();
             g.at(100, 103) = 160;
             g.at(100, 105) = 152;
             return Outputs{classAt(g, 100, 100)};
         }, {1}},
        {"only 0, 150, 151 within 3: first square only gives -1 without the 151 test", [] {
             // The 151 is only 2 away, yet no 3 comes out: codes 150 and 151 classify nothing, and
             // this mode returns -1 without applying the 151 rule.
             Gray g = cad();
             g.at(101, 100) = 150;
             g.at(99, 98) = 151;
             return Outputs{classAt(g, 100, 100, true)};
         }, {-1}},
        {"a line 20 away: found at h = 24, or -1 with the first square only", [] {
             Gray g = cad();
             g.at(120, 100) = 170;
             return Outputs{classAt(g, 100, 100), classAt(g, 100, 100, true)};
         }, {2, -1}},
        {"nothing up to 48 gives 0, and 3 with a 151 within 10", [] {
             Gray g = cad(), h = cad();
             g.at(149, 100) = 170;  // 49 away: outside the last square
             h.at(95, 95) = 151;
             return Outputs{classAt(g, 100, 100), classAt(h, 100, 100)};
         }, {0, 3}},
        {"squares clipped at the corner; wholly outside holds nothing", [] {
             Gray g = cad();
             g.at(2, 3) = 180;
             return Outputs{classAt(g, 0, 0), classAt(g, -100, 50), classAt(g, -30, 3)};
         }, {3, 0, 3}},

        // findPixelNear: the pixel of the last side with one decides each ring.
        {"pad 3 away; line only; nothing", [] {
             Gray g = cad(), h = cad(), e = cad();
             g.at(103, 99) = 160;
             h.at(100, 102) = 170;
             return Outputs{double(tarvik::findPixelNear(g.data(), g.stride, 100, 100)),
                            double(tarvik::findPixelNear(h.data(), h.stride, 100, 100)),
                            double(tarvik::findPixelNear(e.data(), e.stride, 100, 100))};
         }, {1, 0, 0}},
        {"on ring 2 the left side's 150 hides the bottom's 160; ring 4 pad found", [] {
             // The side read last settles a ring, but a ring settled by 150 does not end the
             // search, so the 180 on ring 4 is still found.
             Gray g = cad(), h = cad();
             g.at(100, 102) = h.at(100, 102) = 160;  // bottom side of ring 2
             g.at(98, 100) = h.at(98, 100) = 150;    // left side of ring 2, taken last
             h.at(104, 104) = 180;
             return Outputs{double(tarvik::findPixelNear(g.data(), g.stride, 100, 100)),
                            double(tarvik::findPixelNear(h.data(), h.stride, 100, 100))};
         }, {0, 1}},

        // nearestCodeIsPadBackground: pairs of facing pixels, columns before rows.
        {"151 3 away: n = 4 sees it, n = 3 and n = 1 do not", [] {
             // The limit n is exclusive: ring 3 is read for n = 4 but not for n = 3.
             Gray g = cad();
             g.at(103, 100) = 151;
             return Outputs{is151(g, 100, 100, 4), is151(g, 100, 100, 3), is151(g, 100, 100, 1)};
         }, {1, 0, 0}},
        {"the column pair at ring 2 decides before the row pair", [] {
             // In g the 160 in the column pair ends the search before the rows are read. In h the
             // 160 does not stop its partner column from being read, and that 151 gives 1.
             Gray g = cad(), h = cad();
             g.at(102, 100) = 160;
             g.at(100, 102) = 151;
             h.at(102, 100) = 160;
             h.at(98, 100) = 151;  // second of the same pair
             return Outputs{is151(g, 100, 100, 10), is151(h, 100, 100, 10)};
         }, {0, 1}},
        {"a column pair off the image is skipped, the row pair is read", [] {
             Gray g = cad();
             g.at(3, 50) = 160;  // column x + 2: its pair column x - 2 lies off the image
             g.at(2, 52) = 151;  // row y + 2
             return Outputs{is151(g, 1, 50, 10)};
         }, {1}},

        // Tests on a 120-window.
        {"isLineEndAt: square off the window; empty square", [] {
             // The square reaches 10 pixels each way. At x = 9 it would start at -1 and at 110 it
             // would end at 120, both off the window, while 10 and 109 just fit.
             Gray w = window();
             return Outputs{double(tarvik::isLineEndAt(w.data(), 9, 60)),
                            double(tarvik::isLineEndAt(w.data(), 110, 60)),
                            double(tarvik::isLineEndAt(w.data(), 10, 10)),
                            double(tarvik::isLineEndAt(w.data(), 109, 109))};
         }, {0, 0, 1, 1}},
        {"isLineEndAt: a stroke through is no end, one that stops is", [] {
             Gray through = window(), stops = window();
             box(through, 30, 59, 90, 61, 255);
             box(stops, 30, 59, 60, 61, 255);
             return Outputs{double(tarvik::isLineEndAt(through.data(), 60, 60)),
                            double(tarvik::isLineEndAt(stops.data(), 60, 60))};
         }, {0, 1}},
        {"isLineEndAt: corners belong to one side each", [] {
             // Two touched sides mean no end, one means an end. Were the top-right corner also
             // counted for the top, the second image would touch two sides and give 0.
             Gray two = window(), one = window();
             two.at(50, 50) = two.at(70, 70) = 255;  // top-left: top; bottom-right: bottom
             one.at(70, 50) = one.at(70, 65) = 255;  // top-right corner belongs to the right
             return Outputs{double(tarvik::isLineEndAt(two.data(), 60, 60)),
                            double(tarvik::isLineEndAt(one.data(), 60, 60))};
         }, {0, 1}},
        {"nearestSetPixelValue: the end point's only neighbour", [] {
             Gray w = window();
             box(w, 70, 60, 100, 60, 255);
             w.at(70, 60) = 5;
             w.at(71, 60) = 9;
             return nearest(w, 60, 60, false);
         }, {9, 71, 60, 11}},
        {"nearestSetPixelValue: first of equally near pixels in row-major order", [] {
             // All three are 5 away; (60, 55) wins because row 55 is scanned before row 60, not
             // because of its value.
             Gray w = window();
             w.at(55, 60) = 30;
             w.at(60, 55) = 40;
             w.at(65, 60) = 50;
             return nearest(w, 60, 60, false);
         }, {40, 60, 55, 5}},
        {"nearestSetPixelValue: climbing a rising stroke to its end", [] {
             Gray w = window();
             for (int x = 62; x <= 80; ++x) w.at(x, 60) = uint8_t(x);
             return nearest(w, 60, 60, true);
         }, {79, 79, 60, 19}},
        {"nearestSetPixelValue: empty window gives 0 at (1, 1)", [] {
             return nearest(window(), 60, 60, true);
         }, {0, 1, 1, std::sqrt(2.0f * 59 * 59)}},
        {"nearestSetPixelValue: clamped to (1, 1), then onto its one neighbour", [] {
             Gray w = window();
             w.at(0, 0) = 77;
             return nearest(w, 5, 0, false);
         }, {77, 0, 0, 5}},
        {"maxValueNear: 27 away counts, 28 does not; clipped at the corner", [] {
             Gray w = window();
             w.at(87, 60) = 200;
             w.at(88, 60) = 250;
             w.at(0, 0) = 9;
             return Outputs{double(tarvik::maxValueNear(w.data(), 60, 60)),
                            double(tarvik::maxValueNear(w.data(), 2, 2)),
                            double(tarvik::maxValueNear(w.data(), -40, 60))};
         }, {200, 9, 0}},
        {"isWindowEmpty: all zero; last byte set", [] {
             Gray w = window(), last = window();
             last.at(119, 119) = 1;
             return Outputs{double(tarvik::isWindowEmpty(w.data())),
                            double(tarvik::isWindowEmpty(last.data()))};
         }, {1, 0}},
        {"keepCentreRegion: the first centre pixel column by column keeps its region", [] {
             Gray w = window();
             std::vector<int16_t> stack(2 * 120 * 120);
             box(w, 61, 40, 63, 59, 30);   // reaches the centre at (61, 59)
             // Going column by column, (59, 61) comes before (61, 59); a row-by-row probe would
             // keep the 30 region instead.
             box(w, 50, 61, 59, 61, 70);   // reaches it at (59, 61), probed first
             box(w, 10, 10, 20, 20, 90);   // elsewhere
             tarvik::keepCentreRegion(stack.data(), w.data());
             return Outputs{double(w.at(55, 61)), double(w.at(62, 50)), double(w.at(15, 15))};
         }, {70, 0, 0}},
        {"keepCentreRegion: nothing at the centre keeps 200 as 255", [] {
             Gray w = window();
             std::vector<int16_t> stack(2 * 120 * 120);
             w.at(5, 5) = 200;
             w.at(6, 5) = 100;
             tarvik::keepCentreRegion(stack.data(), w.data());
             return Outputs{double(w.at(5, 5)), double(w.at(6, 5))};
         }, {255, 0}},

        // Editing.
        {"clearWindowBorder: bands (2, 3) on 10x10; none; beyond the side", [] {
             // Two columns and three rows go on each side, leaving 6 * 4 = 24 pixels with corners
             // (2, 3) and (7, 6). A negative band counts as none, and a band wider than the image
             // clears it whole.
             Gray a(10, 10, 10, 255), b(10, 10, 10, 255), c(10, 10, 10, 255);
             tarvik::clearWindowBorder(a.data(), 10, 2, 3);
             tarvik::clearWindowBorder(b.data(), 10, 0, -4);
             tarvik::clearWindowBorder(c.data(), 10, 11, 0);
             auto set = [](const Gray& g) {
                 double n = 0;
                 for (uint8_t v : g.pixels) n += v != 0;
                 return n;
             };
             return Outputs{set(a), double(a.at(2, 3)), double(a.at(7, 6)), double(a.at(8, 5)),
                            set(b), set(c)};
         }, {24, 255, 255, 0, 100, 0}},
        {"erodeOnePixel: 3x3 block leaves its centre; 1 anywhere goes; border kept", [] {
             // (1, 8) and (2, 8) go because the pixels above them are zero, so just (5, 5) and (0,
             // 8) remain. Column 14 lies in the padding, and a 1 there is cleared too.
             Gray g(12, 16, 12);
             box(g, 4, 4, 6, 6, 255);
             g.at(0, 8) = g.at(1, 8) = g.at(2, 8) = 255;  // border column 0 is not eroded
             g.at(9, 1) = 1;
             g.pixels[14] = 1;  // in the row padding
             tarvik::erodeOnePixel(g.data(), g.width, g.stride, g.height);
             double set = 0;
             for (uint8_t v : g.pixels) set += v != 0;
             return Outputs{set, double(g.at(5, 5)), double(g.at(0, 8)), double(g.pixels[14])};
         }, {2, 255, 255, 0}},

        // Point lists.
        {"countValidPoints: above -1 counts; -1, -FLT_MAX and NaN do not", [=] {
             // Both coordinates must be above -1: (0, 0), (-0.5, 3) and (7, 7) count, while (4,
             // NaN) fails on its second.
             const float p[] = {0, 0, -0.5f, 3, -1, 5, missing, missing, 4, nan, 7, 7};
             return Outputs{double(tarvik::countValidPoints(p, 6))};
         }, {3}},
        {"longestValidRun: all valid gives n - 1 from 0, last point becomes (-1, -1)", [] {
             // The call writes to the caller's list: the last point is overwritten and not
             // counted, so five valid points make a run of four.
             float p[] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
             int start = -3;
             const int run = tarvik::longestValidRun(p, 5, &start);
             return Outputs{double(run), double(start), double(p[8]), double(p[9])};
         }, {4, 0, -1, -1}},
        {"longestValidRun: first of equal runs; -0.5 breaks a run", [=] {
             // Points 1-2 and 4-5 tie at two. The final (9, 9) is overwritten and does not
             // lengthen the second run. Unlike in countValidPoints, -0.5 is not valid here.
             float p[] = {missing, missing, 1, 1, 2, 2, -0.5f, 3, 4, 4, 5, 5, 9, 9};
             int start = -3;
             const int run = tarvik::longestValidRun(p, 7, &start);
             return Outputs{double(run), double(start)};
         }, {2, 1}},
        {"longestValidRun: none valid leaves the start; n = 0 writes nothing", [=] {
             float p[] = {missing, missing, 5, 5};
             int start = -3, start0 = -4;
             const int run0 = tarvik::longestValidRun(p + 2, 0, &start0);
             // Read before the next call, which overwrites its last point, p[2] and p[3].
             const double untouched = p[2];
             const int run = tarvik::longestValidRun(p, 2, &start);
             return Outputs{double(run), double(start), double(run0), double(start0), untouched};
         }, {0, -3, 0, -4, 5}},
        {"meanCircleDeviation: half missing halves the mean; no points give 0", [=] {
             // Radius 5 about the origin: (3, 4) is off by 0 and (6, 8) by 5. The sum is divided
             // by the four points passed, not the two valid ones, giving 5 / 4 = 1.25.
             const float circle[3] = {0, 0, 5};
             const float p[] = {3, 4, missing, missing, 6, 8, -1, -1};
             return Outputs{double(tarvik::meanCircleDeviation(circle, p, 4)),
                            double(tarvik::meanCircleDeviation(circle, p, 0))};
         }, {1.25, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outputs got = c.run();
        // A fatal check, because the loop below indexes expected by got's size. A mismatch ends
        // the whole table, not just this entry.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t k = 0; k < got.size(); ++k)
            EXPECT_FLOAT_EQ(got[k], c.expected[k]) << "output " << k;
    }
}

// Random images wide enough for the 16-pixel steps, with strides past the
// width and 1s among the values, against the pixel-by-pixel rule on a copy
// that keeps the image as it was.
TEST(ErodeOnePixel, MatchesThePixelByPixelRule) {
    unsigned seed = 3;
    // Width 3 leaves one inner column, 16 to 18 lie around one 16-pixel step, and height 1 has no
    // inner row.
    for (int w : {3, 16, 17, 18, 33, 120})
        for (int h : {1, 3, 20}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h);
            Gray g = testing_support::randomGray(w, w + 5, h, seed++);
            // Values 90 to 99 become 1 and anything lower becomes 0, so zeros and the special 1
            // occur often.
            for (auto& v : g.pixels) v = v < 90 ? 0 : v < 100 ? 1 : v;
            Gray want = g;
            // Neighbours are read from g and marks go into want, so a pixel removed here does not
            // cause its neighbours to be removed too. A neighbour of value 1 still counts as set.
            for (int y = 1; y < h - 1; ++y)
                for (int x = 1; x < w - 1; ++x)
                    if (g.at(x, y) != 0 && (g.at(x, y + 1) == 0 || g.at(x - 1, y) == 0 ||
                                            g.at(x + 1, y) == 0 || g.at(x, y - 1) == 0))
                        want.at(x, y) = 1;
            // Clearing the 1s afterwards removes the marked pixels as well as the 1s that were
            // there before, on the border and in the padding too.
            for (auto& v : want.pixels) v = v == 1 ? 0 : v;
            tarvik::erodeOnePixel(g.data(), g.width, g.stride, g.height);
            ASSERT_EQ(g.pixels, want.pixels);
        }
}

}  // namespace
