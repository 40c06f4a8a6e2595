#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imaging/circle_outliers.h"
#include "imaging/fitting.h"

namespace {

using imaging::rejectCircleOutliers;
using imaging::rejectCircleOutliersBasic;

std::vector<float> circlePoints(int n, float cx, float cy, float r) {
    std::vector<float> p;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * 3.141592653589793 * i / n;
        p.push_back(static_cast<float>(cx + r * std::cos(a)));
        p.push_back(static_cast<float>(cy + r * std::sin(a)));
    }
    return p;
}

bool holds(const std::vector<float>& p, int count, float x, float y) {
    for (int i = 0; i < count; ++i)
        if (p[2 * i] == x && p[2 * i + 1] == y) return true;
    return false;
}

TEST(CircleOutliers, TwentyOnACirclePlusTwoOutsideLoseTheOutsidersAndTwoMore) {
    std::vector<float> p = circlePoints(20, 100.0f, 100.0f, 40.0f);
    const std::vector<float> circle = p;
    // 15 px outside the circle, placed among the circle points.
    p.insert(p.begin() + 6, {155.0f, 100.0f});
    p.insert(p.begin() + 22, {100.0f, 45.0f});
    int count = 22;
    rejectCircleOutliers(p.data(), &count, 4);

    ASSERT_EQ(count, 18);
    EXPECT_FALSE(holds(p, count, 155.0f, 100.0f));
    EXPECT_FALSE(holds(p, count, 100.0f, 45.0f));
    // The survivors are 18 distinct points of the circle.
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(holds(circle, 20, p[2 * i], p[2 * i + 1])) << i;
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE(p[2 * i] == p[2 * j] && p[2 * i + 1] == p[2 * j + 1]) << i << " " << j;
    }
}

TEST(CircleOutliers, NothingChangesWithFewerThanFivePointsOrNothingToRemove) {
    struct Case {
        int n, k;
    } cases[] = {{4, 4}, {4, 100}, {20, 0}, {20, -3}, {0, 4}, {1, 4}};
    for (const Case& c : cases) {
        std::vector<float> p = circlePoints(c.n, 50.0f, 50.0f, 30.0f);
        p.push_back(-1.0f);  // a removed point beyond count stays where it is
        p.push_back(5.0f);
        const std::vector<float> before = p;
        int count = c.n;
        rejectCircleOutliers(p.data(), &count, c.k);
        EXPECT_EQ(count, c.n) << c.n << " " << c.k;
        EXPECT_EQ(p, before) << c.n << " " << c.k;
    }
}

TEST(CircleOutliers, BasicFormRunsOnFourPointsAndWritesNoCountWhenNothingIsToGo) {
    std::vector<float> p = circlePoints(4, 50.0f, 50.0f, 30.0f);
    int countOut = -7;
    rejectCircleOutliersBasic(p.data(), &countOut, 0, 4);
    EXPECT_EQ(countOut, -7);
    rejectCircleOutliersBasic(p.data(), &countOut, 1, 1);
    EXPECT_EQ(countOut, -7);

    // No lower limit on the count: four points, two to go.
    rejectCircleOutliersBasic(p.data(), &countOut, 3, 4);
    EXPECT_EQ(countOut, 2);

    std::vector<float> q = circlePoints(20, 100.0f, 100.0f, 40.0f);
    q.insert(q.begin() + 6, {155.0f, 100.0f});
    int viaCount = 21, viaOut = 0;
    std::vector<float> r = q;
    rejectCircleOutliers(q.data(), &viaCount, 4);
    rejectCircleOutliersBasic(r.data(), &viaOut, 4, 21);
    EXPECT_EQ(viaOut, viaCount);
    EXPECT_EQ(r, q);
}

// Integer points at distance 25 from (50, 50): every triple's circumcentre
// is exactly (50, 50), so the centres' box has no width or height and every
// grid quotient is 0 / 0.
TEST(CircleOutliers, CoincidentCentresRunCleanlyAndStillRankThePoints) {
    const int offsets[][2] = {{25, 0},  {24, 7},   {20, 15},  {15, 20},  {7, 24},
                              {0, 25},  {-7, 24},  {-15, 20}, {-20, 15}, {-24, 7},
                              {-25, 0}, {-24, -7}, {-20, -15}, {-15, -20}, {-7, -24},
                              {0, -25}, {7, -24},  {15, -20}, {20, -15}, {24, -7}};
    std::vector<float> p;
    for (const auto& o : offsets) {
        p.push_back(50.0f + o[0]);
        p.push_back(50.0f + o[1]);
    }
    const int n = 20;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int l = j + 1; l < n; ++l) {
                float cx = 0, cy = 0;
                if (imaging::circumcentre(p[2 * i], p[2 * i + 1], p[2 * j], p[2 * j + 1],
                                          p[2 * l], p[2 * l + 1], &cx, &cy)) {
                    ASSERT_EQ(cx, 50.0f);
                    ASSERT_EQ(cy, 50.0f);
                }
            }

    const std::vector<float> before = p;
    int count = n;
    rejectCircleOutliers(p.data(), &count, 4);
    EXPECT_EQ(count, 16);
    for (int i = 0; i < count; ++i) EXPECT_TRUE(holds(before, n, p[2 * i], p[2 * i + 1]));
}

// Collinear points give no circumcentre: only the point with a negative
// coordinate goes, and the last point takes its place.
TEST(CircleOutliers, WithoutCentresOnlyNegativePointsGoAndTheLastFillsTheHole) {
    std::vector<float> p;
    for (int i = 0; i < 10; ++i) {
        p.push_back(10.0f * i);
        p.push_back(5.0f);
    }
    p.insert(p.begin() + 10, {-1.0f, 5.0f});  // index 5
    int count = 11;
    rejectCircleOutliers(p.data(), &count, 4);
    ASSERT_EQ(count, 10);
    EXPECT_EQ(p[10], 90.0f);  // the last point stands at index 5
    EXPECT_EQ(p[11], 5.0f);
    for (int i = 0; i < count; ++i) EXPECT_GE(p[2 * i], 0.0f);
}

// A point with a negative coordinate goes even when it lies on the circle,
// on top of the ranked removals.
TEST(CircleOutliers, NegativePointOnTheCircleGoesBesidesTheRankedOne) {
    std::vector<float> p = circlePoints(20, 39.0f, 60.0f, 40.0f);
    p[2 * 10] = -1.0f;  // the leftmost circle point, exactly
    p[2 * 10 + 1] = 60.0f;
    p.insert(p.begin() + 4, {94.0f, 60.0f});  // 15 px outside
    int count = 21;
    rejectCircleOutliers(p.data(), &count, 1);
    ASSERT_EQ(count, 19);
    EXPECT_FALSE(holds(p, count, 94.0f, 60.0f));
    EXPECT_FALSE(holds(p, count, -1.0f, 60.0f));
}

}  // namespace
