#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "inspection/cad_correction/sparse_pruning.h"
#include "support/gray_image.h"
#include "tarvik.h"

namespace {

using testing_support::Gray;

constexpr uint8_t kBackground = 150;
constexpr uint8_t kLine = 170;
constexpr uint8_t kPad = 160;
constexpr uint8_t kNetwork = 255;

// A CAD image of background with line strokes drawn as thick segments.
struct Cad {
    Gray g;
    Cad(int width, int height, int extraStride = 3) : g(width, width + extraStride, height, kBackground) {}

    // Every pixel within half a stroke width of the segment (x0,y0)-(x1,y1).
    void stroke(int x0, int y0, int x1, int y1, int width, uint8_t code = kLine) {
        const double r = width / 2.0;
        const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                double t = len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0;
                t = std::clamp(t, 0.0, 1.0);
                const double ex = x - (x0 + t * dx), ey = y - (y0 + t * dy);
                if (ex * ex + ey * ey < r * r) g.at(x, y) = code;
            }
    }
    void correct() { correctInvalidLines(g.data(), g.width, g.stride, g.height); }
};

// The image with the 4-connected region of line pixels at (x, y) recoded.
Gray withRegionRecoded(Gray g, int x, int y) {
    std::vector<std::pair<int, int>> todo{{x, y}};
    g.at(x, y) = kNetwork;
    while (!todo.empty()) {
        auto [px, py] = todo.back();
        todo.pop_back();
        const int steps[4][2] = {{0, 1}, {-1, 0}, {1, 0}, {0, -1}};
        for (const auto& s : steps) {
            const int nx = px + s[0], ny = py + s[1];
            if (nx < 0 || ny < 0 || nx >= g.width || ny >= g.height || g.at(nx, ny) != kLine) continue;
            g.at(nx, ny) = kNetwork;
            todo.push_back({nx, ny});
        }
    }
    return g;
}

int countValue(const Gray& g, uint8_t v) {
    int n = 0;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) n += g.at(x, y) == v;
    return n;
}

// ---- networks that are recoded ----------------------------------------------

TEST(CorrectInvalidLines, PlusShapedNetworkIsRecodedAsItsWhole4ConnectedRegion) {
    Cad cad(300, 260);
    cad.stroke(20, 130, 280, 130, 14);
    cad.stroke(150, 15, 150, 245, 14);
    // A one-pixel tail hanging off an arm never enters the half-resolution
    // mask, yet belongs to the region.
    for (int y = 137; y < 150; ++y) cad.g.at(60, y) = kLine;
    // A separate straight line and a pad stay as they are.
    cad.stroke(20, 20, 110, 20, 12);
    cad.stroke(220, 220, 240, 240, 30, kPad);
    const Gray expected = withRegionRecoded(cad.g, 150, 130);
    cad.correct();
    EXPECT_EQ(cad.g.pixels, expected.pixels);
    EXPECT_EQ(cad.g.at(60, 149), kNetwork);
    EXPECT_GT(countValue(cad.g, kLine), 900);
}

TEST(CorrectInvalidLines, DiagonalXAndHNetworksAreRecoded) {
    struct Shape {
        const char* name;
        int segments[3][5];  // x0, y0, x1, y1, width
    };
    const Shape shapes[] = {
        {"X", {{20, 20, 260, 260, 12}, {260, 20, 20, 260, 12}, {0, 0, 0, 0, 0}}},
        {"H", {{30, 20, 30, 260, 16}, {250, 20, 250, 260, 16}, {30, 140, 250, 140, 16}}},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        Cad cad(281, 283);  // odd sizes: the last column and row never enter the mask
        for (const auto& seg : s.segments)
            if (seg[4] > 0) cad.stroke(seg[0], seg[1], seg[2], seg[3], seg[4]);
        const Gray expected = withRegionRecoded(cad.g, s.segments[0][0], s.segments[0][1]);
        cad.correct();
        EXPECT_EQ(cad.g.pixels, expected.pixels);
        EXPECT_EQ(countValue(cad.g, kLine), 0);
    }
}

// The last column never enters the mask and is never a seed, but the
// recoding fill reaches the line pixels there.
TEST(CorrectInvalidLines, RecodingReachesTheUnusedLastColumnOfAnOddWidth) {
    Cad cad(301, 240, 0);
    cad.stroke(20, 120, 300, 120, 14);  // the horizontal arm runs into column 300
    cad.stroke(150, 15, 150, 225, 14);
    ASSERT_EQ(cad.g.at(300, 120), kLine);
    cad.correct();
    EXPECT_EQ(cad.g.at(300, 120), kNetwork);
    EXPECT_EQ(countValue(cad.g, kLine), 0);
}

// ---- shapes that are left alone ---------------------------------------------

TEST(CorrectInvalidLines, StraightBentAndTShapedLinesAreUnchanged) {
    struct Shape {
        const char* name;
        int segments[3][5];
    };
    const Shape shapes[] = {
        {"straight", {{20, 100, 280, 100, 14}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}},
        {"bend", {{20, 30, 250, 30, 14}, {250, 30, 250, 270, 14}, {0, 0, 0, 0, 0}}},
        {"T", {{20, 30, 280, 30, 14}, {150, 30, 150, 270, 14}, {0, 0, 0, 0, 0}}},
        {"Y", {{150, 150, 150, 280, 12}, {150, 150, 40, 30, 12}, {150, 150, 260, 30, 12}}},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        Cad cad(300, 300);
        for (const auto& seg : s.segments)
            if (seg[4] > 0) cad.stroke(seg[0], seg[1], seg[2], seg[3], seg[4]);
        const Gray before = cad.g;
        cad.correct();
        EXPECT_EQ(cad.g.pixels, before.pixels);
    }
}

// An H whose right post is short: its two ends are less than 50
// half-resolution pixels apart, so only three ends count. The same H with a
// longer right post is recoded.
TEST(CorrectInvalidLines, FourEndsWithTwoCloseTogetherCountThree) {
    struct Case {
        int postHalfLength;
        bool recoded;
    };
    for (const Case c : {Case{40, false}, Case{70, true}}) {
        SCOPED_TRACE(c.postHalfLength);
        Cad cad(320, 320);
        cad.stroke(30, 20, 30, 300, 14);
        cad.stroke(30, 160, 280, 160, 14);
        cad.stroke(280, 160 - c.postHalfLength, 280, 160 + c.postHalfLength, 14);
        const Gray before = cad.g;
        cad.correct();
        EXPECT_EQ(cad.g.pixels, c.recoded ? withRegionRecoded(before, 30, 160).pixels : before.pixels);
    }
}

// Lines narrower than eight CAD pixels are bands of at most three mask pixels,
// which the pruning eats away: such a network takes no part.
TEST(CorrectInvalidLines, NetworksOfNarrowLinesArePrunedAway) {
    for (const int width : {4, 6, 7}) {
        SCOPED_TRACE(width);
        Cad cad(300, 300);
        cad.stroke(20, 150, 280, 150, width);
        cad.stroke(150, 20, 150, 280, width);
        const Gray before = cad.g;
        cad.correct();
        EXPECT_EQ(cad.g.pixels, before.pixels);
    }
}

TEST(CorrectInvalidLines, TinyOddOrInvalidSizesAreLeftAlone) {
    struct Case {
        int width, stride, height;
    };
    const Case cases[] = {{0, 8, 8}, {3, 8, 8}, {8, 8, 3}, {4, 4, 4},  {5, 5, 7}, {7, 9, 5},
                          {8, 7, 8}, {-4, 8, 8}, {8, 8, -1}, {40000, 40000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " stride " << c.stride);
        Gray g(8, std::max(c.stride, 8), std::max(c.height, 8), kLine);
        const Gray before = g;
        correctInvalidLines(g.data(), c.width, c.stride, c.height);
        EXPECT_EQ(g.pixels, before.pixels);
    }
    correctInvalidLines(nullptr, 100, 100, 100);
}

// ---- pruning ------------------------------------------------------------------

Gray binary(int w, int h) { return Gray(w, w + 2, h, 0); }

void band(Gray& g, int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) g.at(x, y) = 255;
}

TEST(PruneSparseRegions, EatsIsolatedPixelsAndBandsUpToThreeWide) {
    for (const int thickness : {1, 2, 3}) {
        SCOPED_TRACE(thickness);
        Gray g = binary(200, 120);
        band(g, 10, 20, 170, thickness);        // horizontal, longer than many windows
        band(g, 100, 40, thickness, 70);        // vertical
        g.at(50, 80) = 255;                     // isolated
        g.at(60, 80) = g.at(61, 81) = 255;      // a diagonal pair
        tarvik::pruneSparseRegions(g.data(), g.width, g.stride, g.height);
        EXPECT_EQ(countValue(g, 255), 0);
    }
}

TEST(PruneSparseRegions, FourWideBandsAndBlocksLoseOnlyTheirCorners) {
    Gray g = binary(200, 120);
    band(g, 10, 20, 170, 4);
    band(g, 60, 50, 30, 30);
    Gray expected = g;
    const std::pair<int, int> corners[] = {{10, 20}, {179, 20}, {10, 23}, {179, 23},
                                           {60, 50}, {89, 50}, {60, 79}, {89, 79}};
    for (const auto& [x, y] : corners) expected.at(x, y) = 0;
    tarvik::pruneSparseRegions(g.data(), g.width, g.stride, g.height);
    EXPECT_EQ(g.pixels, expected.pixels);
}

// A pixel with four or more set neighbours never triggers; a pixel whose
// window cannot remove it (it lies on the window's last column, next to the
// image's last column) stays.
TEST(PruneSparseRegions, ThePixelsAWindowCannotReachStay) {
    Gray g = binary(30, 30);
    g.at(28, 10) = 255;  // column width-2: the window ends there, so it is its border
    g.at(5, 5) = 255;
    tarvik::pruneSparseRegions(g.data(), g.width, g.stride, g.height);
    EXPECT_EQ(g.at(28, 10), 255);
    EXPECT_EQ(g.at(5, 5), 0);
}

// The pruning as its recipe reads: at each trigger, whole passes over the
// window until one removes nothing.
void pruneByPasses(Gray& g) {
    for (int y = 1; y < g.height - 1; ++y)
        for (int x = 1; x < g.width - 1; ++x) {
            auto set = [&](int px, int py) { return int(g.at(px, py) != 0); };
            const int around = set(x - 1, y - 1) + set(x, y - 1) + set(x + 1, y - 1) +
                               set(x - 1, y) + set(x + 1, y) + set(x - 1, y + 1) +
                               set(x, y + 1) + set(x + 1, y + 1);
            if (!set(x, y) || around >= 4) continue;
            const int x0 = std::max(x - 20, 0), y0 = std::max(y - 20, 0);
            const int w = x0 + 40 < g.width ? 40 : g.width - x0 - 1;
            const int h = y0 + 40 < g.height ? 40 : g.height - y0 - 1;
            while (tarvik::pruneSparsePixels(&g.at(x0, y0), w, g.stride, h) > 0) {
            }
        }
    for (uint8_t& v : g.pixels)
        if (v == 128) v = 0;
}

// Random boards of every density, small ones whose windows are all cut by the
// edges among them; some also hold 128s of their own. Last, a board where a
// 128 of its own props up a pixel (1,1) that the first pass leaves and, once
// the pass has cleared that 128, the next pass removes.
TEST(PruneSparseRegions, EndsWhereWholePassesEnd) {
    std::vector<Gray> boards;
    std::mt19937 rng(5);
    for (const auto& [w, h] : {std::pair{5, 5}, {30, 30}, {45, 41}, {97, 120}, {200, 61}})
        for (const unsigned percent : {35u, 55u, 70u, 85u})
            for (const bool with128 : {false, true}) {
                Gray& g = boards.emplace_back(binary(w, h));
                for (uint8_t& v : g.pixels) v = rng() % 100 < percent ? 255 : 0;
                if (with128)
                    for (int k = 0; k < w * h / 50 + 1; ++k) g.pixels[rng() % g.pixels.size()] = 128;
            }
    Gray& propped = boards.emplace_back(binary(10, 10));
    propped.at(0, 0) = propped.at(1, 0) = propped.at(2, 0) = propped.at(3, 0) = 255;
    propped.at(1, 1) = 255;
    propped.at(2, 1) = 128;
    propped.at(6, 6) = 255;  // the trigger
    for (Gray& g : boards) {
        SCOPED_TRACE(::testing::Message() << "board " << &g - boards.data());
        Gray expected = g;
        pruneByPasses(expected);
        tarvik::pruneSparseRegions(g.data(), g.width, g.stride, g.height);
        EXPECT_EQ(g.pixels, expected.pixels);
    }
}

TEST(PruneSparsePixels, OnePassJudgesTheWindowAsItWasAndSparesItsBorder) {
    Gray g = binary(12, 8);
    band(g, 1, 6, 10, 1);  // a line: every pixel has at most 2 neighbours
    g.at(0, 6) = 255;      // on the window border: read, never removed
    // (4,2) and (4,3) keep four neighbours only while (3,2), (5,2) and (5,3),
    // removed earlier in the pass, still count.
    g.at(3, 2) = g.at(4, 2) = g.at(5, 2) = g.at(4, 3) = g.at(5, 3) = 255;
    EXPECT_EQ(tarvik::pruneSparsePixels(g.data(), g.width, g.stride, g.height), 13);
    Gray expected = binary(12, 8);
    expected.at(0, 6) = expected.at(4, 2) = expected.at(4, 3) = 255;
    EXPECT_EQ(g.pixels, expected.pixels);
}

}  // namespace
