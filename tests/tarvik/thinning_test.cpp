#include "imaging/thinning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>
#include <vector>

#include "support/gray_image.h"

namespace {

using testing_support::Gray;

// Offsets of the eight mask bits.
constexpr int kBitDx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr int kBitDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};

int bitAt(int dx, int dy) {
    for (int b = 0; b < 8; ++b)
        if (kBitDx[b] == dx && kBitDy[b] == dy) return b;
    return -1;
}

// The decision the table encodes: 1 for no neighbour, 2 for exactly one, else
// 1 when Yokoi's 8-connectivity number is 2 or more and 0 when it is 0 or 1.
int connectivityRule(unsigned mask) {
    if (mask == 0) return 1;
    if (std::has_single_bit(mask)) return 2;
    // Neighbours 1..8 counter-clockwise from (+1,0), y growing downward.
    const int ringDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    const int ringDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    auto c = [&](int k) { return (mask >> bitAt(ringDx[(k - 1) % 8], ringDy[(k - 1) % 8]) & 1u) ? 0 : 1; };
    int number = 0;
    for (int k = 1; k <= 7; k += 2) number += c(k) - c(k) * c(k + 1) * c(k + 2);
    return number >= 2 ? 1 : 0;
}

// The mask seen after turning or mirroring the 3x3 square by the matrix
// (a b; c d).
unsigned transformMask(unsigned mask, int a, int b, int c, int d) {
    unsigned out = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (!(mask >> bit & 1u)) continue;
        const int dx = a * kBitDx[bit] + b * kBitDy[bit];
        const int dy = c * kBitDx[bit] + d * kBitDy[bit];
        out |= 1u << bitAt(dx, dy);
    }
    return out;
}

TEST(ThinTable, EncodesTheConnectivityRuleUnderEverySymmetryOfTheSquare) {
    const int symmetries[8][4] = {{1, 0, 0, 1},  {0, -1, 1, 0}, {-1, 0, 0, -1}, {0, 1, -1, 0},
                                  {-1, 0, 0, 1}, {1, 0, 0, -1}, {0, 1, 1, 0},   {0, -1, -1, 0}};
    int counts[3] = {0, 0, 0};
    for (unsigned mask = 0; mask < 256; ++mask) {
        ASSERT_LE(imaging::thinTable[mask], 2);
        ++counts[imaging::thinTable[mask]];
        for (const auto& m : symmetries) {
            const unsigned turned = transformMask(mask, m[0], m[1], m[2], m[3]);
            EXPECT_EQ(int(imaging::thinTable[turned]), connectivityRule(mask)) << "mask " << mask;
        }
    }
    EXPECT_EQ(counts[0], 124);
    EXPECT_EQ(counts[1], 124);
    EXPECT_EQ(counts[2], 8);
}

// The three ways of thinning, for cases that hold for all of them.
enum class Mode { PlainKeepMarked, Plain, HalfWidth };

void thin(Mode mode, Gray& g) {
    if (mode == Mode::HalfWidth)
        imaging::thinBinaryGray8(g.data(), g.width, g.stride, g.height);
    else
        imaging::thinGray8(g.data(), g.width, g.stride, g.height, mode == Mode::PlainKeepMarked);
}

std::vector<int> setPixels(const Gray& g) {
    std::vector<int> at;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (g.at(x, y) != 0) at.push_back(y * g.width + x);
    return at;
}

// Number of 8-connected components of the set pixels.
int components8(const Gray& g) {
    std::vector<char> seen(size_t(g.width) * g.height, 0);
    int n = 0;
    for (int start : setPixels(g)) {
        if (seen[start]) continue;
        ++n;
        std::vector<int> todo{start};
        seen[start] = 1;
        while (!todo.empty()) {
            const int p = todo.back();
            todo.pop_back();
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = p % g.width + dx, y = p / g.width + dy;
                    if (x < 0 || y < 0 || x >= g.width || y >= g.height || !g.at(x, y)) continue;
                    const int q = y * g.width + x;
                    if (!seen[q]) seen[q] = 1, todo.push_back(q);
                }
        }
    }
    return n;
}

void fillRect(Gray& g, int x0, int y0, int w, int h, uint8_t v = 255) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) g.at(x, y) = v;
}

class AnyThinning : public ::testing::TestWithParam<Mode> {};

TEST_P(AnyThinning, EmptyImageStaysEmpty) {
    Gray g(16, 19, 12);
    thin(GetParam(), g);
    EXPECT_TRUE(std::all_of(g.pixels.begin(), g.pixels.end(), [](uint8_t v) { return v == 0; }));
    EXPECT_EQ(imaging::thinGray8(g.data(), g.width, g.stride, g.height, false), 0);
}

TEST_P(AnyThinning, BorderIsClearedSoAFull3x3KeepsOnlyItsCentre) {
    Gray g(3, 3, 3, 200);
    thin(GetParam(), g);
    EXPECT_EQ(setPixels(g), std::vector<int>{4});
    EXPECT_EQ(g.at(1, 1), GetParam() == Mode::HalfWidth ? 1 : 200);
}

TEST_P(AnyThinning, LonePixelSurvives) {
    Gray g(9, 9, 9);
    g.at(4, 5) = 77;
    thin(GetParam(), g);
    EXPECT_EQ(setPixels(g), std::vector<int>{5 * 9 + 4});
    EXPECT_EQ(g.at(4, 5), GetParam() == Mode::HalfWidth ? 1 : 77);
}

// Random blobs with holes: removing only what the table allows keeps every
// piece in one piece, and nothing appears that was not there.
TEST_P(AnyThinning, KeepsEveryPieceConnectedAndAddsNothing) {
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        Gray g(64, 70, 48);
        for (int r = 0; r < 12; ++r) {
            const int w = 2 + int(rng() % 14), h = 2 + int(rng() % 14);
            fillRect(g, 1 + int(rng() % (62 - w)), 1 + int(rng() % (46 - h)), w, h);
        }
        for (int r = 0; r < 30; ++r) g.at(1 + int(rng() % 62), 1 + int(rng() % 46)) = 0;
        const Gray before = g;
        thin(GetParam(), g);
        EXPECT_EQ(components8(g), components8(before)) << "round " << round;
        for (int p : setPixels(g)) EXPECT_NE(before.pixels[size_t(p / 64) * 70 + p % 64], 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Thinning, AnyThinning,
                         ::testing::Values(Mode::PlainKeepMarked, Mode::Plain, Mode::HalfWidth),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             return info.param == Mode::PlainKeepMarked ? "KeepMarked"
                                    : info.param == Mode::Plain         ? "Plain"
                                                                        : "HalfWidth";
                         });

Gray fromRows(const std::vector<const char*>& rows) {
    Gray g(int(std::strlen(rows[0])), int(std::strlen(rows[0])), int(rows.size()));
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            const char c = rows[y][x];
            g.at(x, y) = c == '#' ? 255 : c == '.' ? 0 : uint8_t(c - '0');
        }
    return g;
}

// Small shapes to follow by hand: which pixels survive is decided by the order
// of the first list, the 4-neighbour order (down, left, right, up) and the
// handling of end points, so a change to any of them shows here.
TEST(Thinning, SmallShapesThinAsTheVisitingOrdersDecide) {
    using Rows = std::vector<const char*>;
    struct Case {
        const char* name;
        Mode mode;
        Rows in, out;
    };
    const Rows stepped = {"......", "..###.", "..###.", "..###.", ".####.", ".####.", ".####.", "......"};
    const Case cases[] = {
        {"stepped, plain", Mode::Plain, stepped,
         {"......", "......", "......", "...#..", "......", "......", "......", "......"}},
        {"stepped, keepMarked", Mode::PlainKeepMarked, stepped,
         {"......", "...#..", "...#..", "...#..", "..#...", "...#..", "......", "......"}},
        {"stepped, half-width", Mode::HalfWidth, stepped,
         {"......", "......", "......", "...2..", "..2...", "......", "......", "......"}},
        {"notched, plain", Mode::Plain, {".....", "..##.", "..##.", ".###.", "....."},
         {".....", ".....", "...#.", ".....", "....."}},
        {"forked, half-width", Mode::HalfWidth, {".....", ".#.#.", ".###.", ".###.", "....."},
         {".....", ".....", "...1.", "..1..", "....."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gray g = fromRows(c.in);
        thin(c.mode, g);
        EXPECT_EQ(g.pixels, fromRows(c.out).pixels);
    }
}

// Two touching pixels: keepMarked keeps both; otherwise the first of the two in
// the order of the sub-lattice passes, (even, even), (even, odd), (odd, even),
// (odd, odd), goes and the other stays.
TEST(Thinning, TwoPixelPieceLosesItsFirstPixelUnlessEndsAreKept) {
    struct Case {
        int ax, ay, bx, by;  // b comes first in the passes and is removed
    };
    const Case cases[] = {
        {5, 4, 4, 4},  // same row: (4,4) is in the first pass
        {4, 5, 4, 4},  // same column
        {5, 5, 4, 4},  // diagonal
        // Cases where row-major order would remove the other pixel:
        {5, 4, 4, 5},  // (4,5) is in the second pass, (5,4) in the third
        {5, 4, 6, 4},  // (6,4) is in the first pass
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "survivor (" << c.ax << "," << c.ay << ")");
        Gray g(10, 10, 10);
        g.at(c.ax, c.ay) = g.at(c.bx, c.by) = 255;
        Gray kept = g, plain = g, half = g;
        EXPECT_EQ(imaging::thinGray8(kept.data(), 10, 10, 10, true), 2);
        EXPECT_EQ(kept.pixels, g.pixels);

        EXPECT_EQ(imaging::thinGray8(plain.data(), 10, 10, 10, false), 1);
        EXPECT_EQ(setPixels(plain), std::vector<int>{c.ay * 10 + c.ax});

        imaging::thinBinaryGray8(half.data(), 10, 10, 10);
        EXPECT_EQ(setPixels(half), std::vector<int>{c.ay * 10 + c.ax});
        EXPECT_EQ(half.at(c.ax, c.ay), 1);
    }
}

TEST(ThinBinaryGray8, NineRowBarThinsToItsMiddleRowHoldingTheHalfWidth) {
    Gray g(100, 104, 30);
    fillRect(g, 10, 10, 80, 9, 200);
    imaging::thinBinaryGray8(g.data(), g.width, g.stride, g.height);
    const std::vector<int> left = setPixels(g);
    ASSERT_FALSE(left.empty());
    for (int p : left) EXPECT_EQ(p / 100, 14) << "pixel at x " << p % 100;
    // Away from the bar's ends the line is whole and holds 5.
    for (int x = 20; x < 80; ++x) EXPECT_EQ(g.at(x, 14), 5) << "x " << x;
}

TEST(ThinBinaryGray8, ClearsTheBytesBetweenWidthAndStride) {
    Gray g(20, 27, 12, 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 20; x < 27; ++x) g.at(x, y) = uint8_t(1 + x + y);
    fillRect(g, 3, 3, 12, 5);
    imaging::thinBinaryGray8(g.data(), g.width, g.stride, g.height);
    for (int y = 0; y < 12; ++y)
        for (int x = 20; x < 27; ++x) EXPECT_EQ(g.at(x, y), 0) << x << "," << y;
    EXPECT_FALSE(setPixels(g).empty());
}

TEST(ThinBinaryGray8, VeryThickShapeKeepsMarksAtMost254) {
    Gray g(620, 620, 620);
    fillRect(g, 10, 10, 600, 600);
    imaging::thinBinaryGray8(g.data(), g.width, g.stride, g.height);
    const uint8_t highest = *std::max_element(g.pixels.begin(), g.pixels.end());
    EXPECT_EQ(highest, 254);
    EXPECT_EQ(components8(g), 1);
}

// A plus of two strokes, 11 and 7 pixels wide, with long arms: one connected
// skeleton, one pixel wide, whose arms hold the half-widths 6 and 4.
TEST(ThinBinaryGray8, BranchedShapeKeepsOneSkeletonWithTheArmsHalfWidths) {
    Gray g(121, 128, 101);
    fillRect(g, 5, 45, 111, 11);  // horizontal stroke, rows 45..55
    fillRect(g, 57, 5, 7, 91);    // vertical stroke, columns 57..63
    imaging::thinBinaryGray8(g.data(), g.width, g.stride, g.height);
    EXPECT_EQ(components8(g), 1);
    for (int y = 0; y + 1 < g.height; ++y)
        for (int x = 0; x + 1 < g.width; ++x)
            EXPECT_FALSE(g.at(x, y) && g.at(x + 1, y) && g.at(x, y + 1) && g.at(x + 1, y + 1))
                << "2x2 block at " << x << "," << y;
    for (int x = 15; x < 45; ++x) EXPECT_EQ(g.at(x, 50), 6) << "x " << x;
    for (int x = 75; x < 105; ++x) EXPECT_EQ(g.at(x, 50), 6) << "x " << x;
    for (int y = 15; y < 35; ++y) EXPECT_EQ(g.at(60, y), 4) << "y " << y;
    for (int y = 65; y < 85; ++y) EXPECT_EQ(g.at(60, y), 4) << "y " << y;
}

// Without keepMarked the ends of the branches are eaten while the peeling goes
// on; with it the branches keep their full length.
TEST(ThinGray8, KeepMarkedKeepsBranchesThatPlainThinningShortens) {
    Gray g(121, 121, 101);
    fillRect(g, 5, 45, 111, 11);
    fillRect(g, 55, 5, 11, 91);
    Gray kept = g, plain = g;
    const int keptCount = imaging::thinGray8(kept.data(), 121, 121, 101, true);
    const int plainCount = imaging::thinGray8(plain.data(), 121, 121, 101, false);
    EXPECT_EQ(keptCount, int(setPixels(kept).size()));
    EXPECT_EQ(plainCount, int(setPixels(plain).size()));
    EXPECT_LT(plainCount, keptCount);
    EXPECT_EQ(components8(kept), 1);
    EXPECT_EQ(components8(plain), 1);
    for (int p : setPixels(plain)) EXPECT_NE(kept.pixels[p], 0);  // the plain skeleton lies on the kept one
    for (int p : setPixels(kept)) EXPECT_EQ(kept.pixels[p], 255);
}

TEST(ThinGray8, RefusesSizesBeyondItsInt16ListsAndBelowOne) {
    Gray wide(32768, 32768, 3, 255);
    EXPECT_EQ(imaging::thinGray8(wide.data(), 32768, 32768, 3, false), 0);
    EXPECT_TRUE(std::all_of(wide.pixels.begin(), wide.pixels.end(), [](uint8_t v) { return v == 255; }));

    Gray g(5, 5, 5, 255);
    EXPECT_EQ(imaging::thinGray8(g.data(), 0, 5, 5, false), 0);
    EXPECT_EQ(imaging::thinGray8(g.data(), 5, 5, 0, true), 0);
    imaging::thinBinaryGray8(g.data(), 5, 5, -1);
    EXPECT_TRUE(std::all_of(g.pixels.begin(), g.pixels.end(), [](uint8_t v) { return v == 255; }));
}

// A noisy board, whose every layer lists more pixels than the lists first
// hold, thins as it does placed at an even offset in a board so large that
// its lists never grow (the order of the first list is the same there).
TEST(ThinBinaryGray8, ListsThatGrowGiveTheSameSkeleton) {
    std::mt19937 rng(3);
    Gray small(64, 64, 48);
    for (int y = 1; y < 47; ++y)
        for (int x = 1; x < 63; ++x) small.at(x, y) = rng() % 100 < 60 ? 255 : 0;
    Gray large(2000, 2000, 2000);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) large.at(100 + x, 200 + y) = small.at(x, y);
    imaging::thinBinaryGray8(small.data(), small.width, small.stride, small.height);
    imaging::thinBinaryGray8(large.data(), large.width, large.stride, large.height);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(large.at(100 + x, 200 + y), small.at(x, y)) << x << "," << y;
}

TEST(GrowIntList, GrowsByHalfAtLeastToWhatIsNeededAndKeepsTheContents) {
    struct Case {
        int capacity, needed, expected;
    };
    // (int)(1 * 1.5) is 1: a list grows by one at least. The 1,024 start
    // applies only to a list without capacity.
    const Case cases[] = {{1000, 0, 1500}, {1000, 1600, 1600}, {1, 0, 2}, {1, 4, 4},
                          {3, 0, 4},       {0, 0, 1024},       {-5, 2000, 2000}};
    for (const Case& c : cases) {
        int capacity = c.capacity;
        int* list = capacity >= 1 ? new int[size_t(capacity)] : nullptr;
        for (int i = 0; i < capacity; ++i) list[i] = 3 * i + 1;
        imaging::growIntList(&list, &capacity, c.needed);
        EXPECT_EQ(capacity, c.expected) << "from " << c.capacity;
        for (int i = 0; i < c.capacity; ++i) ASSERT_EQ(list[i], 3 * i + 1);
        list[capacity - 1] = 0;  // the whole new capacity is usable
        delete[] list;
    }
}

}  // namespace
