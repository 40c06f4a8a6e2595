/*
 * Tests two exported functions that rewrite an 8-bit image in place. getMaskGray reduces the image
 * to a mask of 3x3 blocks, makes each block 0 or 255 by its mean, draws two polygon sets into the
 * mask and scales it back up. ZeroOutboundGray clears what lies outside a turned rectangle whose
 * outline crosses the region that the image shows. The expected pixels are worked out here by
 * separate rules, and arguments that cannot be used must leave the image as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "support/gray_image.h"
#include "tarvik.h"

namespace {

using testing_support::Gray;
using testing_support::randomGray;

// Differs from 0 and 255, the two values a mask pixel can end with, so a stray write to the row
// padding shows.
constexpr uint8_t kUntouched = 0x6D;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// ---- getMaskGray --------------------------------------------------------------

// A polygon set as the host passes it.
struct Polygons {
    // pts holds the x, y pairs of the polygons one after another and counts the number of vertices
    // of each, so a polygon's start follows from the counts before it.
    std::vector<int32_t> pts, counts;

    Polygons& add(std::vector<int32_t> vertices) {
        counts.push_back(static_cast<int32_t>(vertices.size() / 2));
        pts.insert(pts.end(), vertices.begin(), vertices.end());
        return *this;
    }
    int n() const { return static_cast<int>(counts.size()); }
};

// The rectangle of blocks x0..x1, y0..y1 of a 10x10 mask, in host coordinates
// for tx = ty = 0 and angle 0 (the mask's centre is block (5, 5)).
std::vector<int32_t> blockRect(int x0, int y0, int x1, int y1) {
    // Host units are pixels from the mask's centre, and a block is 3 pixels wide: block 2 becomes
    // 3 * (2 - 5) = -9 and block 8 becomes 9.
    auto host = [](int b) { return 3 * (b - 5); };
    return {host(x0), host(y0), host(x1), host(y0), host(x1), host(y1), host(x0), host(y1)};
}

bool within(int v, int lo, int hi) { return v >= lo && v <= hi; }

void callGetMaskGray(const Polygons& a, const Polygons& b, Gray& img, float tx, float ty,
                     float angle) {
    getMaskGray(nullptr, nullptr, a.pts.data(), a.counts.data(), a.n(), b.pts.data(),
                b.counts.data(), b.n(), img.data(), img.width, img.stride, img.height, tx, ty,
                angle);
}

// Each case runs on a 31x32 image (stride 35, a 10x10 mask, one or two
// leftover columns and rows) of one value; `black` says which mask blocks end
// at 0. Pixel (x, y) must show block (min(x / 3, 9), min(y / 3, 9)); the
// row padding must be untouched.
TEST(GetMaskGray, PolygonSetTable) {
    const auto none = [](int, int) { return false; };
    const auto all = [](int, int) { return true; };
    const struct {
        const char* name;
        uint8_t fill;
        Polygons a, b;
        float tx, ty, angle;
        // Asked with block positions, not pixels. A polygon of set A turns its interior to 0 and
        // one of set B turns it to 255, while the blocks on the outline keep their value: the set
        // A square over blocks 2..8 blackens only 3..7.
        std::function<bool(int, int)> black;
    } cases[] = {
        {"no polygons, mean 127", 127, {}, {}, 0, 0, 0, all},
        {"no polygons, mean 128", 128, {}, {}, 0, 0, 0, none},
        {"square of set A, outline kept", 255, Polygons().add(blockRect(2, 2, 8, 8)), {}, 0, 0, 0,
         [](int x, int y) { return within(x, 3, 7) && within(y, 3, 7); }},
        {"concave polygon of set B",
         0,
         {},
         Polygons().add({-12, -12, 9, -12, 9, 9, 3, 9, 3, -3, -6, -3, -6, 9, -12, 9}),
         0,
         0,
         0,
         [](int x, int y) {
             // The vertices fall on blocks (1, 1), (8, 1), (8, 8), (6, 8), (6, 4), (3, 4), (3, 8)
             // and (1, 8), two legs joined at the top. Without the outline this leaves columns
             // 2..7 in rows 2..3, and only columns 2 and 7 in rows 4..7.
             const bool inU = within(x, 2, 7) && within(y, 2, 7) && !(within(x, 3, 6) && y >= 4);
             return !inU;
         }},
        {"partly outside the mask", 255, Polygons().add(blockRect(-5, -5, 5, 5)), {}, 0, 0, 0,
         [](int x, int y) { return within(x, 0, 4) && within(y, 0, 4); }},
        // Set A: a 2-vertex and an empty polygon (skipped, but their vertices
        // are stepped over), then a square; set B overlaps the square and wins
        // inside its own outline.
        {"set B over set A, skipped polygons",
         255,
         Polygons().add({-15, -15, 15, 15}).add({}).add(blockRect(1, 1, 6, 6)),
         Polygons().add(blockRect(4, 4, 8, 8)),
         0,
         0,
         0,
         [](int x, int y) {
             // Set A clears blocks 2..5 and set B sets 5..7, so they compete for block (5, 5)
             // alone. Block (4, 4) is on the outline of B and stays black.
             return within(x, 2, 5) && within(y, 2, 5) && !(within(x, 5, 7) && within(y, 5, 7));
         }},
        // Downscaled and moved by -(10, -5), the rectangle spans (-4, -2)..(4, 2);
        // turned by -90 degrees and centred it spans blocks (3, 1)..(7, 9).
        {"moved and turned by 90 degrees", 255,
         Polygons().add({18, -21, 42, -21, 42, -9, 18, -9}), {}, 30, -15, 90,
         [](int x, int y) { return within(x, 4, 6) && within(y, 2, 8); }},
        {"move that is not a number", 255, Polygons().add(blockRect(2, 2, 8, 8)), {}, kNaN, 0,
         0, none},
        {"move beyond the int32 range", 255, Polygons().add(blockRect(2, 2, 8, 8)), {}, 1e30f, 0,
         0, none},
    };
    constexpr int W = 31, S = 35, H = 32;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Gray img(W, S, H, kUntouched);
        // Fills the W pixels of each row only; the 4 padding bytes keep kUntouched.
        for (int y = 0; y < H; ++y) std::fill_n(&img.at(0, y), W, c.fill);
        callGetMaskGray(c.a, c.b, img, c.tx, c.ty, c.angle);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < S; ++x) {
                const uint8_t want = x >= W                                         ? kUntouched
                                     : c.black(std::min(x / 3, 9), std::min(y / 3, 9)) ? 0
                                                                                       : 255;
                ASSERT_EQ(img.at(x, y), want) << x << "," << y;
            }
    }
}

TEST(GetMaskGray, BlockMeansAndLeftoverRowsAndColumns) {
    // 10x10: a 3x3 mask; row 9 and column 9 belong to no block and repeat the
    // last block row and column.
    Gray img(10, 12, 10, kUntouched);
    // Uniform blocks on both sides of the limit: 128 ends as 255 and 127 as 0. The entries for
    // blocks (0, 1) and (1, 1) are replaced below.
    const uint8_t blocks[3][3] = {{128, 127, 0}, {0, 0, 0}, {0, 0, 200}};
    // The leftover row and column get 255, yet column 9 has to end at 0 in rows 0..5, as block
    // column 2 does there. They are therefore not averaged into a block but copy one.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            img.at(x, y) = (x == 9 || y == 9) ? 255 : blocks[y / 3][x / 3];
    // Block (0, 1) sums to 1160, block (1, 1) to 1151: the threshold is 1152.
    for (int y = 3; y < 6; ++y)
        for (int x = 0; x < 6; ++x) img.at(x, y) = 128;
    // One pixel 8 higher than the rest: 9 x 128 + 8 = 1160.
    img.at(0, 3) = 136;
    // One pixel 1 lower: 1151, a mean of 127.9. The block must end at 0, so the mean may not be
    // rounded up to 128.
    img.at(3, 3) = 127;
    // Indexed by block row first, then block column.
    const bool set[3][3] = {{true, false, false}, {true, false, false}, {false, false, true}};
    callGetMaskGray({}, {}, img, 0, 0, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            const uint8_t want =
                x >= 10 ? kUntouched : set[std::min(y / 3, 2)][std::min(x / 3, 2)] ? 255 : 0;
            ASSERT_EQ(img.at(x, y), want) << x << "," << y;
        }
}

TEST(GetMaskGray, UnusableArgumentsLeaveTheImage) {
    const Polygons square = Polygons().add(blockRect(2, 2, 8, 8));
    // The second polygon is fine; one negative count is enough to refuse the whole call.
    const std::vector<int32_t> negative = {-1, 4};
    const int32_t* pts = square.pts.data();
    const int32_t* counts = square.counts.data();
    const struct {
        const char* name;
        // Sides of 1 or 2 hold no whole block. A width of 98304 gives 98304 / 3 = 32768 blocks,
        // one too many.
        int w, s, h;
        bool nullImage;
        const int32_t *ptsA, *countsA;
        int nA;
        const int32_t *ptsB, *countsB;
        int nB;
    } cases[] = {
        {"1x1", 1, 1, 1, false, pts, counts, 1, nullptr, nullptr, 0},
        {"2 wide", 2, 2, 9, false, pts, counts, 1, nullptr, nullptr, 0},
        {"2 high", 9, 9, 2, false, pts, counts, 1, nullptr, nullptr, 0},
        {"null image", 9, 9, 9, true, nullptr, nullptr, 0, nullptr, nullptr, 0},
        {"width 0", 0, 9, 9, false, nullptr, nullptr, 0, nullptr, nullptr, 0},
        {"height 0", 9, 9, 0, false, nullptr, nullptr, 0, nullptr, nullptr, 0},
        {"stride below width", 9, 8, 9, false, nullptr, nullptr, 0, nullptr, nullptr, 0},
        {"negative polygon count", 9, 9, 9, false, pts, counts, -1, nullptr, nullptr, 0},
        {"null counts", 9, 9, 9, false, nullptr, nullptr, 0, pts, nullptr, 1},
        {"null vertices", 9, 9, 9, false, nullptr, counts, 1, nullptr, nullptr, 0},
        {"negative vertex count", 9, 9, 9, false, pts, negative.data(), 2, nullptr, nullptr, 0},
        {"mask side above 32767", 98304, 98304, 3, false, nullptr, nullptr, 0, nullptr, nullptr,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A value of 200 would turn into 255 if the image were processed, so equality with the
        // copy shows that nothing was written. The sizes are raised to 1 only for the allocation;
        // the call gets the table's own values.
        Gray img(std::max(c.w, 1), std::max(c.s, 1), std::max(c.h, 1), 200);
        const std::vector<uint8_t> before = img.pixels;
        getMaskGray(nullptr, nullptr, c.ptsA, c.countsA, c.nA, c.ptsB, c.countsB, c.nB,
                    c.nullImage ? nullptr : img.data(), c.w, c.s, c.h, 0, 0, 0);
        EXPECT_EQ(img.pixels, before);
    }
    // Empty polygons need no vertex array.
    Gray img(9, 9, 9, 200);
    // One polygon of 0 vertices may come with null points, unlike the 4 vertices with null points
    // in the table. The 200 turning into 255 shows that the call did its work.
    const int32_t zero = 0;
    getMaskGray(nullptr, nullptr, nullptr, &zero, 1, nullptr, nullptr, 0, img.data(), 9, 9, 9, 0,
                0, 0);
    EXPECT_EQ(img.at(4, 4), 255);
}

// ---- ZeroOutboundGray -----------------------------------------------------------

struct Rect {
    // Centre, size and angle in degrees, in the host's plane. The x and y of Region say which
    // point of that plane is pixel (0, 0) of the image.
    int cx, cy, w, h;
    float angle;
};
struct Region {
    int x, y, w, h;
};

void callZeroOutbound(Gray& img, const Rect& r, const Region& roi) {
    ZeroOutboundGray(img.data(), img.width, img.stride, img.height, r.cx, r.cy, r.w, r.h,
                     r.angle, roi.x, roi.y, roi.w, roi.h);
}

TEST(ZeroOutboundGray, AxisAlignedBorderCrossingTheRegion) {
    // Shifted into the region the rectangle spans (-10, -10)..(30, 30): only
    // x < 30 and y < 30 stay; its outline and every padding byte become 0.
    const Gray original = randomGray(100, 104, 100, 11);
    Gray img = original;
    // The centre 50 with a half side of 20 spans 30..70; less the region's origin of 40, that is
    // -10..30 in the image.
    callZeroOutbound(img, {50, 50, 40, 40, 0}, {40, 40, 100, 100});
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 104; ++x) {
            const bool kept = x < 30 && y < 30;
            ASSERT_EQ(img.at(x, y), kept ? original.at(x, y) : 0) << x << "," << y;
        }
}

TEST(ZeroOutboundGray, RectangleTurnedByThirtyDegrees) {
    const Rect r{60, 50, 60, 40, 30};
    const Region roi{50, 40, 100, 100};
    // The corners as the rectangle is placed: turned about the centre, then
    // truncated toward zero.
    const double a = 30 * 3.141592653589793 / 180;
    const double hx[4] = {-30, 30, 30, -30}, hy[4] = {-20, -20, 20, 20};
    double px[4], py[4];
    for (int k = 0; k < 4; ++k) {
        // For the first corner, x is 60 - 25.98 + 10 = 44.02, cut to 44, and y is 50 - 15 - 17.32
        // = 17.68, cut to 17.
        px[k] = std::trunc(r.cx + std::cos(a) * hx[k] - std::sin(a) * hy[k]);
        py[k] = std::trunc(r.cy + std::sin(a) * hx[k] + std::cos(a) * hy[k]);
    }
    // Smallest signed distance of (x, y) to the four edge lines, positive inside.
    auto depth = [&](double x, double y) {
        double d = 1e30;
        for (int k = 0; k < 4; ++k) {
            const int j = (k + 1) % 4;
            const double ex = px[j] - px[k], ey = py[j] - py[k];
            // The cross product divided by the edge's length is the distance to the edge's line.
            // The corners run in the order that makes it positive on the inner side, so the
            // minimum over the four edges turns negative as soon as the point is outside one of
            // them.
            const double cross = ex * (y - py[k]) - ey * (x - px[k]);
            d = std::min(d, cross / std::hypot(ex, ey));
        }
        return d;
    };
    const Gray original = randomGray(100, 100, 100, 12);
    Gray img = original;
    callZeroOutbound(img, r, roi);
    int kept = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const double d = depth(x + roi.x, y + roi.y);
            // Pixels within 1.5 of an edge are not compared, since a drawn outline and this exact
            // geometry may disagree there.
            if (d > 1.5) {
                EXPECT_EQ(img.at(x, y), original.at(x, y)) << x << "," << y;
            } else if (d < -1.5) {
                EXPECT_EQ(img.at(x, y), 0) << x << "," << y;
            }
            // A pixel that was 0 from the start cannot show whether it was kept, so it is left out
            // of the count.
            kept += img.at(x, y) == original.at(x, y) && original.at(x, y) != 0;
        }
    // Keeps the test from passing on a scene where hardly any of the rectangle lies in the region.
    EXPECT_GT(kept, 500);
}

// There are two kinds of row. In the first, the outline does not cross the region's border: the
// rectangle encloses the region, lies within it or lies beside it, and even in the last two cases
// nothing is cleared. In the second, an argument cannot be used; there the rectangle does reach
// across the border, so a call that went ahead would clear pixels.
TEST(ZeroOutboundGray, UnchangedCases) {
    const struct {
        const char* name;
        int w, s, h;
        bool nullImage;
        // In the int32 row the right-hand corners lie at 2147483000 + 1000, past the largest
        // int32, 2147483647.
        Rect r;
        Region roi;
    } cases[] = {
        {"rectangle contains the region", 20, 24, 20, false, {10, 10, 100, 100, 0}, {0, 0, 20, 20}},
        {"rectangle contains the region, turned", 20, 20, 20, false, {10, 10, 100, 100, 30},
         {0, 0, 20, 20}},
        {"small rectangle inside the region", 20, 20, 20, false, {10, 10, 6, 6, 30},
         {0, 0, 20, 20}},
        {"rectangle beside the region", 20, 20, 20, false, {100, 100, 10, 10, 0}, {0, 0, 20, 20}},
        {"1x1, the rectangle's outline misses it", 1, 1, 1, false, {0, 0, 2, 2, 0},
         {0, 0, 1, 1}},
        {"angle not a number", 20, 20, 20, false, {10, 10, 10, 10, kNaN}, {10, 10, 20, 20}},
        {"corners beyond the int32 range", 20, 20, 20, false,
         {2147483000, 10, 2000, 10, 0}, {2147483000, 10, 20, 20}},
        {"null image", 20, 20, 20, true, {10, 10, 10, 10, 0}, {10, 10, 20, 20}},
        {"width 0", 0, 20, 20, false, {10, 10, 10, 10, 0}, {10, 10, 20, 20}},
        {"height 0", 20, 20, 0, false, {10, 10, 10, 10, 0}, {10, 10, 20, 20}},
        {"stride below width", 20, 19, 20, false, {10, 10, 10, 10, 0}, {10, 10, 20, 20}},
        {"width above 32767", 32768, 32768, 1, false, {0, 0, 2, 2, 0}, {0, 0, 32768, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Gray img(std::max(c.w, 1), std::max(c.s, 1), std::max(c.h, 1), 200);
        const std::vector<uint8_t> before = img.pixels;
        ZeroOutboundGray(c.nullImage ? nullptr : img.data(), c.w, c.s, c.h, c.r.cx, c.r.cy, c.r.w,
                         c.r.h, c.r.angle, c.roi.x, c.roi.y, c.roi.w, c.roi.h);
        EXPECT_EQ(img.pixels, before);
    }
}

TEST(ZeroOutboundGray, TinyRegionsOnTheRectangleBorder) {
    // The rectangle (-1, -1)..(1, 1): a 2x1 region keeps pixel 0 and loses
    // pixel 1, which lies on the outline. The rectangle (0, 0)..(2, 2): a 1x1
    // region at its corner is all outline.
    Gray two(2, 2, 1, 200);
    callZeroOutbound(two, {0, 0, 2, 2, 0}, {0, 0, 2, 1});
    EXPECT_EQ(two.pixels, (std::vector<uint8_t>{200, 0}));
    Gray one(1, 1, 1, 200);
    callZeroOutbound(one, {1, 1, 2, 2, 0}, {0, 0, 1, 1});
    EXPECT_EQ(one.pixels, (std::vector<uint8_t>{0}));
}

}  // namespace
