#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <tuple>
#include <utility>
#include <vector>

#include "imaging/hough_circles.h"

namespace imaging {

// Found by argument-dependent lookup, also inside std::vector's comparison.
static bool operator==(const CircleVote& a, const CircleVote& b) {
    return a.votes == b.votes && a.x == b.x && a.y == b.y && a.radius == b.radius;
}

static std::ostream& operator<<(std::ostream& os, const CircleVote& c) {
    return os << "{" << c.votes << ", " << c.x << ", " << c.y << ", r " << c.radius << "}";
}

}  // namespace imaging

namespace {

using imaging::CircleVote;
using Bytes = std::vector<uint8_t>;

constexpr int kW = 100, kStride = 104, kH = 90;

// 200 on the pixels whose distance from (50, 45) lies within [inner, outer].
Bytes drawnRing(double inner, double outer) {
    Bytes img(size_t(kStride) * kH, 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double d = std::hypot(x - 50.0, y - 45.0);
            if (d >= inner && d <= outer) img[size_t(y) * kStride + x] = 200;
        }
    return img;
}

struct Search {
    std::vector<CircleVote> found;
    int maxVote = -1;
};

Search search(const Bytes& img, int rMax, int rMin, int rStep, int minVotes, int maxCircles = 100,
              float angleStep = 1.0f) {
    Search s;
    imaging::houghCircles(s.found, img.data(), kW, kStride, kH, 20, rMax, rMin, rStep, angleStep,
                          2, minVotes, maxCircles, 4.0f, &s.maxVote);
    return s;
}

// Searching first for the peak count alone, then for cells of exactly that
// count, finds the cell whose corner is the centre's cell (50, 44) on the
// plane of the true radius.
TEST(HoughCircles, ThePeakCellLiesOnTheCentreOfADrawnCircleAndRing) {
    const Bytes disc = drawnRing(0, 20), ring = drawnRing(15, 25);
    const struct {
        const char* name;
        const Bytes& img;
        int rMax, rMin;
        float radius;
    } cases[] = {
        {"disc, radius 20", disc, 22, 18, 20},
        {"disc, radii 10..40", disc, 40, 10, 20},
        {"ring, inner edge", ring, 17, 13, 15},
        {"ring, outer edge", ring, 27, 23, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Search peak = search(c.img, c.rMax, c.rMin, 2, INT_MAX);
        EXPECT_TRUE(peak.found.empty());
        ASSERT_GT(peak.maxVote, 30);
        const Search best = search(c.img, c.rMax, c.rMin, 2, peak.maxVote);
        EXPECT_EQ(best.maxVote, peak.maxVote);
        ASSERT_EQ(best.found.size(), 1u);
        EXPECT_EQ(best.found[0], (CircleVote{peak.maxVote, 50, 44, c.radius}));
    }
}

TEST(HoughCircles, OnlyTheInnerRadiiOfTheRangeVote) {
    const Bytes disc = drawnRing(0, 20);
    // rMax - rMin = 2 rStep: three planes, votes in the middle one only. A
    // falling range counts the same way.
    for (const auto& [rMax, rMin, rStep] : {std::tuple{22, 18, 2}, std::tuple{18, 22, -2}}) {
        const Search s = search(disc, rMax, rMin, rStep, 1);
        EXPECT_GT(s.maxVote, 0);
        ASSERT_FALSE(s.found.empty());
        for (const CircleVote& c : s.found) EXPECT_EQ(c.radius, 20.0f);
    }
    // Fewer than three planes: nothing is voted.
    for (const auto& [rMax, rMin, rStep] : {std::tuple{21, 18, 2}, std::tuple{18, 18, 1},
                                            std::tuple{10, 20, 2}}) {
        const Search s = search(disc, rMax, rMin, rStep, 1);
        EXPECT_EQ(s.maxVote, 0);
        EXPECT_TRUE(s.found.empty());
    }
}

TEST(HoughCircles, RadiiBeyondTheImageCostNothingAndChangeNothing) {
    // No radius above the 100x90 image's diagonal can place a vote, so a range
    // reaching a million pixels finds exactly what the range up to 300 finds,
    // without a plane per radius.
    const Bytes disc = drawnRing(0, 20);
    for (int minVotes : {1, 5}) {
        const Search nearRange = search(disc, 300, 10, 2, minVotes);
        const Search hugeRange = search(disc, 1000000, 10, 2, minVotes);
        EXPECT_EQ(hugeRange.maxVote, nearRange.maxVote);
        ASSERT_EQ(hugeRange.found.size(), nearRange.found.size());
        for (size_t i = 0; i < nearRange.found.size(); ++i) {
            EXPECT_EQ(hugeRange.found[i].votes, nearRange.found[i].votes);
            EXPECT_EQ(hugeRange.found[i].x, nearRange.found[i].x);
            EXPECT_EQ(hugeRange.found[i].y, nearRange.found[i].y);
            EXPECT_EQ(hugeRange.found[i].radius, nearRange.found[i].radius);
        }
    }
}

// The vote planes a search allocates, counted without allocating: 4 bytes
// for each of (width / cell + 1) x (height / cell + 1) cells of every plane
// kept, saturating instead of wrapping.
TEST(HoughCircles, VoteBytesCountTheKeptPlanesWithoutOverflow) {
    constexpr uint64_t kPlane = 4 * 81 * 81;  // 160 x 160 pixels, cell 2
    const struct {
        const char* name;
        int width, height, rMax, rMin, rStep, cell, minVotes;
        uint64_t bytes;
    } cases[] = {
        {"radii 10..40", 160, 160, 40, 10, 2, 2, 1, 16 * kPlane},
        {"radii -100000..10", 160, 160, 10, -100000, 2, 2, 1, 50006 * kPlane},
        // Planes past the first radius beyond the image's reach (about 230
        // pixels) are not kept when a circle needs a vote ...
        {"radii 10..1000000, minVotes 1", 160, 160, 1000000, 10, 2, 2, 1, 112 * kPlane},
        // ... but are when a cell of 0 votes counts.
        {"radii 10..1000000, minVotes 0", 160, 160, 1000000, 10, 2, 2, 0, 499996 * kPlane},
        {"cell 0 counts as 1", 9, 4, 14, 10, 2, 0, 1, 3 * 4 * 10 * 5},
        {"radii swapped", 160, 160, 10, 40, 2, 2, 1, 0},
        {"no radius count", 160, 160, 40, 10, 0, 2, 1, 0},
        {"no columns", 0, 160, 40, 10, 2, 2, 1, 0},
        // 2^31 x 2^31 cells of 16 planes: 2^68 bytes, which would wrap to 0.
        {"beyond 64 bits", INT_MAX, INT_MAX, 40, 10, 2, 1, 1, UINT64_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(imaging::houghVoteBytes(c.width, c.height, c.rMax, c.rMin, c.rStep, c.cell,
                                          c.minVotes),
                  c.bytes)
            << c.name;
}

TEST(HoughCircles, AngleStepsThatWouldNotAdvanceStillEnd) {
    const Bytes disc = drawnRing(0, 20);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float step : {0.0f, 0.25f, -3.0f, nan, inf, 1e30f}) {
        // Radii above 57 pixels: one pixel of arc is under 1 degree.
        const Search s = search(disc, 80, 50, 2, 1, 5, step);
        EXPECT_GE(s.maxVote, 0) << step;
        EXPECT_LE(s.found.size(), 5u) << step;
    }
}

TEST(HoughCircles, UnusableArgumentsLeaveTheOutputsAlone) {
    const Bytes disc = drawnRing(0, 20);
    const CircleVote sentinel{7, 1, 2, 3};
    const struct {
        const uint8_t* img;
        int width, stride, height, rStep;
    } cases[] = {
        {nullptr, kW, kStride, kH, 2},
        {disc.data(), 0, kStride, kH, 2},
        {disc.data(), kW, kStride, 0, 2},
        {disc.data(), kW, kW - 1, kH, 2},
        {disc.data(), kW, kStride, kH, 0},  // the radius count is not a number
    };
    for (const auto& c : cases) {
        std::vector<CircleVote> out{sentinel};
        int maxVote = -5;
        imaging::houghCircles(out, c.img, c.width, c.stride, c.height, 20, 40, 10, c.rStep, 1.0f,
                              2, 1, 10, 4.0f, &maxVote);
        EXPECT_EQ(out, std::vector<CircleVote>{sentinel});
        EXPECT_EQ(maxVote, -5);
    }
    std::vector<CircleVote> out{sentinel};
    imaging::houghCircles(out, disc.data(), kW, kStride, kH, 20, 40, 10, 2, 1.0f, 2, 1, 10, 4.0f,
                          nullptr);
    EXPECT_EQ(out, std::vector<CircleVote>{sentinel});
}

// ---- Reading the peaks ----------------------------------------------------

// An accumulator of 2 planes of 10 x 10 cells (cell size 2, radii 10 and 14).
struct Accumulator {
    std::vector<float> cells = std::vector<float>(200, 0.0f);
    float& at(int p, int cx, int cy) { return cells[size_t(p) * 100 + cy * 10 + cx]; }
    std::vector<CircleVote> read(int minVotes, int maxCircles, float mergeDistance = 4.0f) const {
        return imaging::readCirclePeaks(cells.data(), 10, 10, 2, 10, 4, 2, minVotes, maxCircles,
                                        mergeDistance);
    }
};

TEST(HoughPeaks, MergingThresholdAndCapacity) {
    {  // two cells 2 pixels apart merge: the mean position, the larger count
        Accumulator a;
        a.at(0, 3, 5) = 40.5f;
        a.at(0, 4, 5) = 55.9f;
        EXPECT_EQ(a.read(30, 10), (std::vector<CircleVote>{{55, 7, 10, 10}}));
        // With no merge distance both stay.
        EXPECT_EQ(a.read(30, 10, 0.0f),
                  (std::vector<CircleVote>{{40, 6, 10, 10}, {55, 8, 10, 10}}));
    }
    {  // a merge compares positions only: radii are averaged
        Accumulator a;
        a.at(0, 2, 2) = 31;
        a.at(1, 2, 2) = 30;
        EXPECT_EQ(a.read(30, 10), (std::vector<CircleVote>{{31, 4, 4, 12}}));
    }
    {  // 4 pixels apart is not below 4; a cell joins the first near record, not the nearest
        Accumulator a;
        a.at(0, 1, 1) = 50;
        a.at(0, 3, 1) = 50;
        a.at(1, 2, 1) = 60;  // 2 from both
        EXPECT_EQ(a.read(50, 10), (std::vector<CircleVote>{{60, 3, 2, 12}, {50, 6, 2, 10}}));
    }
    {  // far-apart cells: maxCircles keeps the first ones in cell order
        Accumulator a;
        a.at(0, 8, 8) = 90;
        a.at(0, 1, 0) = 35;
        a.at(1, 0, 9) = 99;
        a.at(0, 5, 2) = 30;
        EXPECT_EQ(a.read(30, 2), (std::vector<CircleVote>{{35, 2, 0, 10}, {30, 10, 4, 10}}));
        EXPECT_EQ(a.read(30, 10).size(), 4u);
        EXPECT_TRUE(a.read(30, 0).empty());
        EXPECT_TRUE(a.read(30, -1).empty());
        EXPECT_TRUE(a.read(INT_MAX, 10).empty());
        // A count equal to minVotes qualifies.
        EXPECT_EQ(a.read(99, 10), (std::vector<CircleVote>{{99, 0, 18, 14}}));
    }
}

TEST(HoughRunThinning, RunsShrinkToTheirMiddlePixel) {
    constexpr int kWidth = 30, kHeight = 12;
    Bytes edges(size_t(kWidth) * kHeight, 0);
    auto at = [&](int x, int y) -> uint8_t& { return edges[size_t(y) * kWidth + x]; };
    for (int x = 10; x <= 20; ++x) at(x, 1) = 1;   // -> (15, 1)
    at(4, 3) = 1;                                  // single pixel, stays
    for (int x = 25; x < kWidth; ++x) at(x, 5) = 1;  // reaches the row's end -> (27, 5)
    at(0, 7) = at(1, 7) = 1;                       // -> (0, 7)
    for (int y = 6; y < kHeight; ++y) at(8, y) = 1;  // vertical, reaches the bottom -> (8, 8)
    // The middle pixel of a horizontal run can start a vertical run.
    for (int x = 12; x <= 16; ++x) at(x, 9) = 1;   // -> (14, 9)
    at(14, 10) = 1;                                // with (14, 9): -> (14, 9)
    imaging::thinEdgeRuns(edges.data(), kWidth, kHeight);
    std::vector<std::pair<int, int>> left;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (at(x, y)) left.emplace_back(x, y);
    EXPECT_EQ(left, (std::vector<std::pair<int, int>>{
                        {15, 1}, {4, 3}, {27, 5}, {0, 7}, {8, 8}, {14, 9}}));
}

}  // namespace
