#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "imaging/morphology.h"
#include "support/gray_image.h"

namespace {

using testing_support::Gray;
constexpr int kT = imaging::kTileSide;

Gray tile(uint8_t fill = 0) { return Gray(kT, kT, kT, fill); }

void square(Gray& g, int x0, int y0, int side, uint8_t v) {
    for (int y = y0; y < y0 + side; ++y)
        for (int x = x0; x < x0 + side; ++x) g.at(x, y) = v;
}

// A pixel counts when it is 255 and has a neighbour that is not, or that lies beyond the tile. The
// 10x10 square has 4 x 9 = 36 such pixels. The 3x3 square in the corner has 8, all but its centre;
// if the tile's edge did not matter, only the 5 on its right and lower sides would count.
TEST(CountTileBorder, CaseTable) {
    struct Case {
        const char* name;
        Gray tile;
        int count;
    };
    Gray single = tile();
    single.at(60, 60) = 255;
    Gray inner = tile();
    square(inner, 30, 40, 10, 255);
    Gray notQuite = tile();
    square(notQuite, 30, 40, 10, 254);  // only 255 counts
    Gray corner = tile();
    square(corner, 0, 0, 3, 255);
    const Case cases[] = {
        {"all 255: the 4 x 119 edge pixels", tile(255), 476},
        {"single pixel", single, 1},
        {"empty", tile(), 0},
        {"10x10 square: its outline", inner, 36},
        {"254 is not material", notQuite, 0},
        {"3x3 square in the corner", corner, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(imaging::countTileBorder(c.tile.data()), c.count);
    }
}

TEST(TileOpening, KeepsASquareAndRemovesThinLines) {
    Gray t = tile();
    square(t, 20, 30, 10, 255);
    for (int x = 50; x < 110; ++x) t.at(x, 70) = 255;   // horizontal line
    for (int y = 5; y < 100; ++y) t.at(100, y) = 180;  // vertical line
    Gray expected = tile();
    square(expected, 20, 30, 10, 255);
    // Erosion takes the square's first column and row, leaving columns 21..29 and rows 31..39, and
    // dilation restores them from the right and from below. Lines one pixel thick vanish in the
    // erosion, even where they cross, so nothing is left for the dilation to grow back.
    imaging::erodeTile2x2(t.data());
    imaging::dilateTile2x2(t.data());
    EXPECT_EQ(t.pixels, expected.pixels);
}

// What lies beyond the tile counts as unset, but erosion looks only to the left and up, so row and
// column 119 survive.
TEST(TileErosion, AllSetTileLosesRowAndColumnZeroOnly) {
    Gray t = tile(255);
    imaging::erodeTile2x2(t.data());
    for (int y = 0; y < kT; ++y)
        for (int x = 0; x < kT; ++x)
            ASSERT_EQ(t.at(x, y), (x == 0 || y == 0) ? 0 : 255) << x << "," << y;
}

TEST(TileDilation, TakesLowerThenRightThenDiagonalValue) {
    Gray t = tile();
    t.at(10, 11) = 40;  // below (10, 10)
    t.at(11, 10) = 50;  // right of (10, 10)
    t.at(31, 31) = 60;  // only diagonal of (30, 30)
    t.at(119, 119) = 70;
    imaging::dilateTile2x2(t.data());
    // The first non-zero value wins, not the largest: 40 from below is taken although 50 stands on
    // the right. Values to the left and above are not consulted, which is why (32, 31), just right
    // of the 60, stays 0.
    EXPECT_EQ(t.at(10, 10), 40);
    EXPECT_EQ(t.at(30, 30), 60);
    EXPECT_EQ(t.at(30, 31), 60);
    EXPECT_EQ(t.at(31, 30), 60);
    EXPECT_EQ(t.at(118, 118), 70);
    EXPECT_EQ(t.at(119, 119), 70);
    EXPECT_EQ(t.at(32, 31), 0);
}

// Peeling and growing with one list per layer, the plain way.
struct Pt {
    // v is the value that a grown pixel hands on to the next layer; peeling leaves it at 0.
    int x, y, v;
};
// Down, left, right, up. The order affects the result of growing, where the first non-zero
// neighbour supplies the value.
const int kDx[4] = {0, -1, 1, 0}, kDy[4] = {1, 0, 0, -1};

// A pixel is in the first layer when a neighbour has another value or lies outside the image.
// Later layers take the non-zero pixels next to the previous layer, whatever their value. The
// result is the number of pixels cleared.
int referencePeel(Gray& g, int layers) {
    std::vector<Pt> cur;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            const int v = g.at(x, y);
            if (!v) continue;
            int same = 0;
            for (int k = 0; k < 4; ++k) {
                const int nx = x + kDx[k], ny = y + kDy[k];
                // The bounds come first, so g.at is not reached for a position outside; such a
                // neighbour adds 0 and makes the pixel an edge.
                same += nx >= 0 && ny >= 0 && nx < g.width && ny < g.height && g.at(nx, ny) == v;
            }
            if (same < 4) cur.push_back({x, y, 0});
        }
    // Cleared only after the scan. Clearing during it would make inner pixels look like edges and
    // pull them into the first layer.
    for (auto& p : cur) g.at(p.x, p.y) = 0;
    int count = int(cur.size());
    for (int l = 1; l < layers; ++l) {
        std::vector<Pt> next;
        for (auto& p : cur)
            for (int k = 0; k < 4; ++k) {
                const int nx = p.x + kDx[k], ny = p.y + kDy[k];
                if (nx < 0 || ny < 0 || nx >= g.width || ny >= g.height || !g.at(nx, ny)) continue;
                // Cleared at once, so that another pixel of the same layer does not list and count
                // it a second time.
                g.at(nx, ny) = 0;
                next.push_back({nx, ny, 0});
            }
        count += int(next.size());
        cur.swap(next);
    }
    return count;
}

// A value of 0 or more is given to each new pixel. With a negative value, a new pixel copies its
// first non-zero neighbour and passes that on to later layers.
int referenceGrow(Gray& g, int layers, int value) {
    std::vector<Pt> cur;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            if (g.at(x, y)) continue;
            for (int k = 0; k < 4; ++k) {
                const int nx = x + kDx[k], ny = y + kDy[k];
                if (nx < 0 || ny < 0 || nx >= g.width || ny >= g.height || !g.at(nx, ny)) continue;
                cur.push_back({x, y, value >= 0 ? value : g.at(nx, ny)});
                break;
            }
        }
    // Written after the scan, or else pixels grown a moment ago would count as set and the layer
    // would run on to the right and down.
    for (auto& p : cur) g.at(p.x, p.y) = uint8_t(p.v);
    int count = int(cur.size());
    for (int l = 1; l < layers; ++l) {
        std::vector<Pt> next;
        for (auto& p : cur)
            for (int k = 0; k < 4; ++k) {
                const int nx = p.x + kDx[k], ny = p.y + kDy[k];
                if (nx < 0 || ny < 0 || nx >= g.width || ny >= g.height || g.at(nx, ny)) continue;
                // Where two regions meet, the pixel goes to whichever comes first in the list, so
                // the scan order is part of the expected result.
                g.at(nx, ny) = uint8_t(p.v);
                next.push_back({nx, ny, p.v});
            }
        count += int(next.size());
        cur.swap(next);
    }
    return count;
}

int peel(Gray& g, int layers) {
    std::vector<int16_t> scratch(size_t(2) * g.width * g.height);
    return imaging::peelRegionGray8(scratch.data(), g.data(), g.width, g.stride, g.height, layers);
}

int grow(Gray& g, int layers, int value) {
    // Three int16 values per pixel, against two in peel; the row padding is not counted.
    std::vector<int16_t> scratch(size_t(3) * g.width * g.height);
    return imaging::growRegionGray8(scratch.data(), g.data(), g.width, g.stride, g.height, layers,
                                    value);
}

TEST(PeelRegion, FiveByFiveSquareLayerByLayer) {
    // The rings of a 5x5 square hold 16, 8 and 1 pixels, which gives totals of 16, 24 and 25. Nine
    // layers are more than there are, and the count stays at 25.
    for (auto [layers, removed] : {std::pair{1, 16}, {2, 24}, {3, 25}, {9, 25}}) {
        SCOPED_TRACE(layers);
        Gray g(11, 13, 9, 0);
        square(g, 3, 2, 5, 255);
        EXPECT_EQ(peel(g, layers), removed);
        int left = 0;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 11; ++x) left += g.at(x, y) != 0;
        EXPECT_EQ(left, 25 - removed);
    }
}

TEST(PeelRegion, ImageBorderAndTouchingRegionsCountAsEdges) {
    // A 4x3 block in the corner and two regions of 100 and 200 side by side.
    Gray g(10, 10, 6, 0);
    square(g, 0, 0, 3, 255);
    for (int y = 0; y < 4; ++y) g.at(3, y) = 255;  // the corner block, 4 wide
    for (int y = 1; y < 5; ++y)
        for (int x = 5; x < 10; ++x) g.at(x, y) = x < 7 ? 100 : 200;
    Gray expected = g;
    EXPECT_EQ(peel(g, 1), referencePeel(expected, 1));
    EXPECT_EQ(g.pixels, expected.pixels);
    EXPECT_EQ(g.at(0, 0), 0);    // on the image border
    EXPECT_EQ(g.at(1, 1), 255);  // inside the corner block
    EXPECT_EQ(g.at(6, 2), 0);    // 100 beside 200
    EXPECT_EQ(g.at(7, 2), 0);    // 200 beside 100
    EXPECT_EQ(g.at(8, 2), 200);  // inside the 200 region
    EXPECT_EQ(g.at(9, 2), 0);    // 200 on the image's right border
}

TEST(PeelRegion, FirstLayerLargerThanHalfTheScratch) {
    // A 3-pixel-wide bar: two thirds of it is the first layer; the next layers
    // are written while it is still being read.
    Gray bar(3, 3, 40, 255);
    Gray expected = bar;
    // The first layer is both outer columns and the two ends of the middle one, 82 of 120 pixels;
    // the second is the remaining 38. The bar is then empty, so a further call removes 0.
    EXPECT_EQ(peel(bar, 2), referencePeel(expected, 2));
    EXPECT_EQ(bar.pixels, expected.pixels);
    EXPECT_EQ(peel(bar, 1), 0);

    // A single all-set row: every pixel is in the first layer; none is left.
    Gray row(7, 7, 1, 255);
    EXPECT_EQ(peel(row, 1), 7);

    // The fixed seed gives the same images on each run.
    std::mt19937 rng(11);
    for (int round = 0; round < 30; ++round) {
        const int w = 1 + int(rng() % 40), h = 1 + int(rng() % 30);
        // The stride exceeds the width by 0 to 2, so comparing whole pixel arrays also catches
        // writes to the padding.
        Gray g(w, w + int(rng() % 3), h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) g.at(x, y) = (rng() % 10) ? uint8_t(rng() % 2 ? 255 : 90) : 0;
        const int layers = 1 + int(rng() % 6);
        Gray expectedRandom = g;
        ASSERT_EQ(peel(g, layers), referencePeel(expectedRandom, layers));
        ASSERT_EQ(g.pixels, expectedRandom.pixels);
    }
}

TEST(GrowRegion, CaseTable) {
    // Two regions of 100 and 200 with a gap column between them.
    Gray gap(7, 7, 3, 0);
    for (int y = 0; y < 3; ++y) {
        gap.at(0, y) = gap.at(1, y) = 100;
        gap.at(3, y) = gap.at(4, y) = 200;
    }
    {
        Gray g = gap;
        // Columns 2 and 5 with 3 pixels each. Column 6 touches no set pixel and would need a
        // second layer.
        EXPECT_EQ(grow(g, 1, -1), 6);
        // The gap's first non-zero neighbour in the order down, left, right, up.
        EXPECT_EQ(g.at(2, 0), 100);  // left comes before right
        EXPECT_EQ(g.at(5, 0), 200);
        EXPECT_EQ(g.at(5, 2), 200);
    }
    {
        // Below comes first: a 200 pixel under the gap wins over the 100 left.
        Gray g(3, 3, 3, 0);
        g.at(0, 1) = 100;
        g.at(1, 2) = 200;
        // These are (0, 0), (1, 1), (0, 2) and (2, 2). The neighbours of (1, 0) were all zero when
        // the layer began, so it stays 0.
        EXPECT_EQ(grow(g, 1, -1), 4);
        EXPECT_EQ(g.at(1, 1), 200);
        EXPECT_EQ(g.at(0, 0), 100);
        EXPECT_EQ(g.at(0, 2), 200);  // right comes before up
        EXPECT_EQ(g.at(2, 2), 200);
        EXPECT_EQ(g.at(1, 0), 0);
    }
    {
        Gray g(9, 9, 9, 0);
        g.at(4, 4) = 255;
        EXPECT_EQ(grow(g, 1, 128), 4);
        EXPECT_EQ(g.at(4, 3), 128);
        // The four pixels grown by the first call now count as set, and the next ring of the
        // diamond has 8.
        EXPECT_EQ(grow(g, 1, 128), 8);
    }
    {
        Gray g(9, 9, 9, 0);
        g.at(4, 4) = 255;
        EXPECT_EQ(grow(g, 0, 0), 0) << "a fixed 0 grows nothing";
        EXPECT_EQ(grow(g, 3, 256), 0) << "256 narrows to 0";
        // The two calls before left the image alone, so there are four free neighbours again; 300
        // narrows to 44, which is not zero and does grow.
        EXPECT_EQ(grow(g, 1, 300), 4);
        EXPECT_EQ(g.at(4, 5), 300 - 256);
    }
    // Without pixels the scratch vector is empty too.
    Gray empty(0, 4, 4, 0);
    EXPECT_EQ(grow(empty, 2, -1), 0);
    Gray flat(4, 4, 0, 0);
    EXPECT_EQ(grow(flat, 2, -1), 0);
}

TEST(GrowRegion, FirstLayerLargerThanHalfTheScratch) {
    // Set pixels on every third column: most zero pixels are in the first layer.
    Gray g(12, 12, 10, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; x += 3) g.at(x, y) = uint8_t(50 + x);
    // With this pixel cleared, three layers are needed. The first takes 69 pixels; (8, 4), (10, 4)
    // and column 11 except its row 4 follow in the second, 11 pixels; (11, 4) alone is the third.
    // Together they are the 81 zero pixels of the image.
    g.at(9, 4) = 0;
    Gray expected = g;
    EXPECT_EQ(grow(g, 3, -1), referenceGrow(expected, 3, -1));
    EXPECT_EQ(g.pixels, expected.pixels);

    std::mt19937 rng(3);
    for (int round = 0; round < 30; ++round) {
        const int w = 1 + int(rng() % 40), h = 1 + int(rng() % 30);
        Gray r(w, w + int(rng() % 3), h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) r.at(x, y) = (rng() % 7) ? 0 : uint8_t(1 + rng() % 255);
        const int layers = 1 + int(rng() % 8);
        const int value = rng() % 2 ? -1 : 128;
        Gray expectedRandom = r;
        ASSERT_EQ(grow(r, layers, value), referenceGrow(expectedRandom, layers, value));
        ASSERT_EQ(r.pixels, expectedRandom.pixels);
    }
}

// Random planes of 0, 1, 128 and other labels, thin ones among them: every 0
// with a 4-neighbour of 1 on entry becomes 1, every 128 (the padding's too)
// becomes 1, the rest stays.
TEST(GrowLabelGray16, RandomPlanesGrowByTheirEntryState) {
    std::mt19937 rng(9);
    for (int round = 0; round < 40; ++round) {
        const int w = 1 + int(rng() % 30), h = 1 + int(rng() % 20), stride = w + int(rng() % 3);
        std::vector<uint16_t> plane(size_t(stride) * h);
        const uint16_t values[] = {0, 0, 0, 1, 128, 300};
        for (uint16_t& v : plane) v = values[rng() % 6];
        std::vector<uint16_t> expected = plane;
        auto at = [&](int x, int y) { return plane[size_t(y) * stride + x]; };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < stride; ++x) {
                uint16_t& e = expected[size_t(y) * stride + x];
                if (e == 128) e = 1;
                if (e != 0 || x >= w) continue;
                const bool touches = (y + 1 < h && at(x, y + 1) == 1) || (x > 0 && at(x - 1, y) == 1) ||
                                     (x + 1 < w && at(x + 1, y) == 1) || (y > 0 && at(x, y - 1) == 1);
                if (touches) e = 1;
            }
        imaging::growLabelGray16(plane.data(), w, stride, h);
        ASSERT_EQ(plane, expected) << w << "x" << h << " stride " << stride;
    }
}

TEST(GrowLabelGray16, OneLayerThatDoesNotGrowFurther) {
    struct Case {
        const char* name;
        int w, h, x, y;
        // The seed and its neighbours inside the plane. If the new labels spread further in the
        // same pass, more than these would be set.
        std::vector<std::pair<int, int>> ones;
    };
    const Case cases[] = {
        {"corner", 4, 3, 0, 0, {{0, 0}, {1, 0}, {0, 1}}},
        {"far corner", 4, 3, 3, 2, {{3, 2}, {2, 2}, {3, 1}}},
        {"middle", 5, 5, 2, 2, {{2, 2}, {1, 2}, {3, 2}, {2, 1}, {2, 3}}},
        {"top edge", 5, 3, 2, 0, {{2, 0}, {1, 0}, {3, 0}, {2, 1}}},
        {"left edge", 3, 5, 0, 2, {{0, 2}, {0, 1}, {0, 3}, {1, 2}}},
        {"2x2 plane", 2, 2, 1, 0, {{1, 0}, {0, 0}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two spare zeros end each row. In the far corner case, a write to the right of column 3
        // would land there and fail the comparison.
        const int stride = c.w + 2;
        std::vector<uint16_t> plane(size_t(stride) * c.h, 0);
        plane[size_t(c.y) * stride + c.x] = 1;
        imaging::growLabelGray16(plane.data(), c.w, stride, c.h);
        std::vector<uint16_t> expected(plane.size(), 0);
        for (auto [x, y] : c.ones) expected[size_t(y) * stride + x] = 1;
        EXPECT_EQ(plane, expected);
    }
}

}  // namespace
