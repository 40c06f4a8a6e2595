#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "imaging/seed_fill.h"
#include "support/gray_image.h"

namespace {

using imaging::RegionBounds;
using imaging::seedFillGray16;
using imaging::seedFillGray8;
using imaging::seedFillGray8Large;
using testing_support::Gray;

// Preset for the bounds output. No filled region can have negative bounds, so finding these values
// afterwards proves that a fill of nothing left the struct alone.
constexpr RegionBounds kUntouched{-7, -7, -7, -7};

bool sameBounds(const RegionBounds& a, const RegionBounds& b) {
    return a.maxY == b.maxY && a.minY == b.minY && a.minX == b.minX && a.maxX == b.maxX;
}

// Breadth-first reference fill with bound tests everywhere.
struct Reference {
    int count = 0;
    RegionBounds bounds{};
};

// The seed must lie inside the image, as it is read before any bound test; callers filter out
// other seeds. Bounds stay zero when nothing is filled.
Reference referenceFill(Gray& g, int sx, int sy, uint8_t value) {
    Reference r;
    const uint8_t old = g.at(sx, sy);
    // Needed for termination: if value equalled old, a filled pixel would still look unfilled and
    // be queued again without end.
    if (old == value) return r;
    r.bounds = {sy, sy, sx, sx};
    std::deque<std::pair<int, int>> queue{{sx, sy}};
    g.at(sx, sy) = value;
    r.count = 1;
    while (!queue.empty()) {
        auto [x, y] = queue.front();
        queue.pop_front();
        // The four edge neighbours only; diagonal contact does not connect a region.
        const int nb[4][2] = {{x, y + 1}, {x - 1, y}, {x + 1, y}, {x, y - 1}};
        for (auto& p : nb) {
            const int nx = p[0], ny = p[1];
            if (nx < 0 || ny < 0 || nx >= g.width || ny >= g.height || g.at(nx, ny) != old) continue;
            // Marked when queued, not when taken out, so a pixel reached from two sides enters the
            // queue and the count once.
            g.at(nx, ny) = value;
            ++r.count;
            r.bounds.maxY = std::max(r.bounds.maxY, ny);
            r.bounds.minY = std::min(r.bounds.minY, ny);
            r.bounds.minX = std::min(r.bounds.minX, nx);
            r.bounds.maxX = std::max(r.bounds.maxX, nx);
            queue.push_back({nx, ny});
        }
    }
    return r;
}

// Room for one pair per pixel, as the callers give, and not one entry more.
std::vector<int16_t> stackFor(const Gray& g) {
    return std::vector<int16_t>(size_t(g.width) * g.height * 2);
}

struct FillCase {
    const char* name;
    Gray image;
    int seedX, seedY, newValue;
    int count;
    // Field order is maxY, minY, minX, maxX: the frame of the 8 x 6 image gives {5, 0, 0, 7}.
    RegionBounds bounds;
};

Gray checkerboard(int w, int h) {
    Gray g(w, w, h);
    // The seed (2, 2) has an even sum and holds 10. Its four edge neighbours hold 200 and its
    // diagonal ones 10, so a fill that stepped diagonally would count more than 1.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) g.at(x, y) = ((x + y) & 1) ? 200 : 10;
    return g;
}

Gray isolatedPixel() {
    Gray g(9, 12, 7, 0);  // stride beyond the width
    g.at(4, 3) = 55;
    return g;
}

Gray frameTouchingBorders() {
    // A ring along all four borders around an island of another value.
    Gray g(8, 8, 6, 30);
    // The island is 4 x 2 = 8 pixels, which leaves 48 - 8 = 40 for the frame.
    for (int y = 2; y <= 3; ++y)
        for (int x = 2; x <= 5; ++x) g.at(x, y) = 99;
    return g;
}

TEST(SeedFillGray8, CaseTable) {
    const FillCase cases[] = {
        {"isolated pixel", isolatedPixel(), 4, 3, 200, 1, {3, 3, 4, 4}},
        {"checkerboard: no diagonal steps", checkerboard(6, 5), 2, 2, 77, 1, {2, 2, 2, 2}},
        {"border frame fills completely", frameTouchingBorders(), 0, 0, 1, 8 * 6 - 8, {5, 0, 0, 7}},
        {"1 x N column", Gray(1, 1, 9, 4), 0, 5, 6, 9, {8, 0, 0, 0}},
        {"N x 1 row", Gray(9, 16, 1, 4), 7, 0, 6, 9, {0, 0, 0, 8}},
        {"1 x 1 image", Gray(1, 1, 1, 4), 0, 0, 6, 1, {0, 0, 0, 0}},
        {"seed already at the value", isolatedPixel(), 4, 3, 55, 0, kUntouched},
        {"value narrows to the seed's", isolatedPixel(), 4, 3, 55 + 256, 0, kUntouched},
        {"seed left of the image", isolatedPixel(), -1, 3, 9, 0, kUntouched},
        {"seed below the image", isolatedPixel(), 4, 7, 9, 0, kUntouched},
        {"no columns", Gray(0, 4, 3, 0), 0, 0, 9, 0, kUntouched},
        {"wider than int16 coordinates", Gray(32768, 32768, 1, 0), 0, 0, 9, 0, kUntouched},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        Gray img = c.image;
        Gray expected = c.image;
        const bool fills = c.count > 0;
        // Rows with count 0 skip the reference, which would index outside the image for some of
        // their seeds; their expected image is the untouched copy. The cast narrows the value to a
        // byte, so 55 + 256 becomes 55.
        if (fills) referenceFill(expected, c.seedX, c.seedY, static_cast<uint8_t>(c.newValue));
        auto stack = stackFor(img);
        RegionBounds bounds = kUntouched;
        EXPECT_EQ(seedFillGray8(stack.data(), img.data(), img.width, img.stride, img.height, c.seedX,
                                c.seedY, c.newValue, &bounds),
                  c.count);
        EXPECT_TRUE(sameBounds(bounds, c.bounds));
        EXPECT_EQ(img.pixels, expected.pixels);  // row padding included

        // The same fill without bounds, and the large fill, change the same pixels.
        Gray again = c.image;
        EXPECT_EQ(seedFillGray8(stack.data(), again.data(), again.width, again.stride, again.height,
                                c.seedX, c.seedY, c.newValue, nullptr),
                  c.count);
        EXPECT_EQ(again.pixels, expected.pixels);
        // The 32768-wide row is left out, because its expected image rests on the refusal of a
        // width that int16 cannot hold.
        if (c.image.width <= 32767) {
            Gray large = c.image;
            seedFillGray8Large(large.data(), large.width, large.stride, large.height, c.seedX,
                               c.seedY, c.newValue);
            EXPECT_EQ(large.pixels, expected.pixels);
        }
    }
}

TEST(SeedFillGray8, SecondFillOfTheSameRegionChangesNothing) {
    Gray img = frameTouchingBorders();
    auto stack = stackFor(img);
    EXPECT_EQ(seedFillGray8(stack.data(), img.data(), 8, 8, 6, 3, 2, 120, nullptr), 8);
    EXPECT_EQ(seedFillGray8(stack.data(), img.data(), 8, 8, 6, 3, 2, 120, nullptr), 0);
}

// Random blobs: every fill agrees with the reference on count, box and pixels,
// and the large fill changes exactly the same pixels.
TEST(SeedFillGray8, AgreesWithReferenceOnRandomBlobs) {
    // The fixed seed repeats the same images on every run, so a failure can be reproduced.
    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        const int w = 1 + int(rng() % 70), h = 1 + int(rng() % 50);
        Gray base(w, w + int(rng() % 5), h, 0);
        // Padding gets random values as well, so a fill that ran past the width would find
        // matching pixels there and alter them.
        for (auto& p : base.pixels) p = (rng() % 100) < 55 ? 255 : 0;
        for (int seed = 0; seed < 5; ++seed) {
            const int sx = int(rng() % w), sy = int(rng() % h);
            // About a third of the fills use 255, which either equals the seed's value and must do
            // nothing, or joins the region to its neighbours. The others use 100 to 104.
            const uint8_t value = uint8_t(rng() % 3 == 0 ? 255 : 100 + seed);
            Gray expected = base;
            const Reference ref = referenceFill(expected, sx, sy, value);
            Gray img = base;
            auto stack = stackFor(img);
            RegionBounds bounds = kUntouched;
            ASSERT_EQ(seedFillGray8(stack.data(), img.data(), w, img.stride, h, sx, sy, value, &bounds),
                      ref.count);
            // The reference reports zero bounds for an empty fill, whereas the tested fill must
            // not write them at all.
            EXPECT_TRUE(sameBounds(bounds, ref.count ? ref.bounds : kUntouched));
            EXPECT_EQ(img.pixels, expected.pixels);
            Gray large = base;
            seedFillGray8Large(large.data(), w, large.stride, h, sx, sy, value);
            EXPECT_EQ(large.pixels, expected.pixels);
            // The next seed works on the filled image, so regions of several values build up over
            // the five fills.
            base = expected;
        }
    }
}

TEST(SeedFillGray16, LabelsAbove255KeepTheirFullValue) {
    // A 300 region next to pixels of 44 (300 narrowed to a byte) and of 0.
    const int w = 6, stride = 8, h = 4;
    std::vector<uint16_t> plane(size_t(stride) * h, 0);
    auto at = [&](int x, int y) -> uint16_t& { return plane[size_t(y) * stride + x]; };
    for (int x = 0; x < 4; ++x) at(x, 1) = 300;
    at(3, 2) = 300;
    at(4, 1) = 44;
    at(3, 0) = 44;
    std::vector<int16_t> stack(size_t(w) * h * 2);

    RegionBounds bounds = kUntouched;
    EXPECT_EQ(seedFillGray16(stack.data(), plane.data(), w, stride, h, 0, 1, 1000, &bounds), 5);
    // Four pixels of row 1 and (3, 2) make up the 5. Comparing only the low byte would have let in
    // the two 44s, since 300 - 256 = 44.
    EXPECT_TRUE(sameBounds(bounds, RegionBounds{2, 1, 0, 3}));
    EXPECT_EQ(at(2, 1), 1000);
    EXPECT_EQ(at(3, 2), 1000);
    EXPECT_EQ(at(4, 1), 44);
    EXPECT_EQ(at(3, 0), 44);

    // 1000 + 65536 narrows to 1000: the region already holds it.
    EXPECT_EQ(seedFillGray16(stack.data(), plane.data(), w, stride, h, 0, 1, 1000 + 65536, &bounds), 0);
    // Filling the 0 background with 65535 reaches every 0 but not the labels
    // and not the three 0s of row 0 that the labels cut off.
    EXPECT_EQ(seedFillGray16(stack.data(), plane.data(), w, stride, h, 5, 3, 65535, &bounds), 14);
    // The 14 follows from 24 pixels less 5 of the label, 2 of 44 and these 3 enclosed zeros.
    EXPECT_EQ(at(0, 0), 0);
    EXPECT_TRUE(sameBounds(bounds, RegionBounds{3, 0, 0, 5}));
    // Columns 6 and 7 hold 0 like the background just filled, so a fill that ignored the width
    // would have turned them into 65535.
    for (int y = 0; y < h; ++y)
        for (int x = w; x < stride; ++x) EXPECT_EQ(at(x, y), 0) << "padding " << x << "," << y;
}

TEST(SeedFillGray8Large, FillsMoreThanHalfAMillionPixels) {
    // 1.2 million pixels, with no bound on the size.
    const int w = 1200, h = 1000;
    Gray img(w, w + 3, h, 9);
    for (int y = 0; y < h; ++y)
        for (int x = w; x < img.stride; ++x) img.at(x, y) = 1;  // padding must stay
    img.at(600, 500) = 2;
    seedFillGray8Large(img.data(), w, img.stride, h, 0, h - 1, 1);
    size_t filled = 0, padding = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) filled += img.at(x, y) == 1;
        for (int x = w; x < img.stride; ++x) padding += img.at(x, y) == 1;
    }
    // One pixel short of 1,200,000: the single 2 in the middle is an obstacle the fill must go
    // round.
    EXPECT_EQ(filled, size_t(w) * h - 1);
    EXPECT_EQ(img.at(600, 500), 2);
    EXPECT_EQ(padding, size_t(3) * h);
}

// A comb: a bar along the top with a tooth in every other column. The fill
// of the bar finds thousands of teeth at once, more than the large fill's
// stack first holds; the int16 fill has one pair per pixel and no more.
TEST(SeedFill, CombsWithThousandsOfTeethFillWholly) {
    const int w = 8001, h = 5;
    Gray comb(w, w, h, 0);
    for (int x = 0; x < w; ++x) {
        comb.at(x, 0) = 7;
        for (int y = 1; y < h; ++y)
            if (x % 2 == 0) comb.at(x, y) = 7;
    }
    Gray expected = comb;
    const Reference ref = referenceFill(expected, w / 2 + 1, 0, 9);
    Gray img = comb;
    auto stack = stackFor(img);
    EXPECT_EQ(seedFillGray8(stack.data(), img.data(), w, w, h, w / 2 + 1, 0, 9, nullptr), ref.count);
    EXPECT_EQ(img.pixels, expected.pixels);
    Gray large = comb;
    seedFillGray8Large(large.data(), w, w, h, w / 2 + 1, 0, 9);
    EXPECT_EQ(large.pixels, expected.pixels);
}

TEST(GrowIntBuffer, KeepsEntriesAndReturnsABufferLargeEnough) {
    int32_t* buffer = new int32_t[4]{1, 2, 3, 4};
    EXPECT_EQ(imaging::growIntBuffer(buffer, 4, 4), buffer);
    EXPECT_EQ(imaging::growIntBuffer(buffer, 4, 2), buffer);
    // Only the first three entries are promised to survive, as 3 is passed for the current size.
    // The old pointer must be treated as given up after growth: just the returned buffer is used
    // and freed from here on.
    int32_t* grown = imaging::growIntBuffer(buffer, 3, 10);
    EXPECT_EQ(grown[0], 1);
    EXPECT_EQ(grown[1], 2);
    EXPECT_EQ(grown[2], 3);
    grown[9] = 7;  // room for all ten under the sanitizers
    delete[] grown;
}

}  // namespace
