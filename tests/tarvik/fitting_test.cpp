/*
 * Checks plane geometry: circle and line fits, point-to-line distance, line intersection, rotation
 * and the circumcentre of three points. Many outputs are preset to values that a right answer
 * would not give, so a test can tell a written result from one left alone. Failures are reported
 * in different ways: fitCircle writes a zero circle, while intersectLines and circumcentre return
 * false and leave their outputs as they were. The fits take a mutable array, so several tests also
 * compare the points before and after.
 */
#include "imaging/fitting.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

using imaging::kVerticalSlope;

struct Circle {
    float x = -1.0f, y = -1.0f, r = -1.0f;
};

// The points come by reference so that the caller sees what the fit leaves in them.
Circle fit(std::vector<float>& points) {
    Circle c;
    imaging::fitCircle(points.data(), static_cast<int>(points.size() / 2), &c.x, &c.y, &c.r);
    return c;
}

TEST(FitCircle, FewerThanThreePointsGiveNoCircleAndLeaveThePoints) {
    for (int count = 0; count < 3; ++count) {
        std::vector<float> points = {1.5f, 2.5f, 7.25f, -3.0f};
        const std::vector<float> before = points;
        Circle c;
        imaging::fitCircle(points.data(), count, &c.x, &c.y, &c.r);
        EXPECT_EQ(c.x, 0.0f);
        EXPECT_EQ(c.y, 0.0f);
        EXPECT_EQ(c.r, 0.0f);
        EXPECT_EQ(points, before);
    }
}

TEST(FitCircle, ThreePointsOnACircleGiveThatCircleAndAreRestored) {
    // Each point lies 5 from (10, 20); the last is offset by (-3, -4), a 3-4-5 triangle.
    std::vector<float> points = {15.0f, 20.0f, 10.0f, 25.0f, 7.0f, 16.0f};
    const std::vector<float> before = points;
    const Circle c = fit(points);
    EXPECT_NEAR(c.x, 10.0f, 1e-4f);
    EXPECT_NEAR(c.y, 20.0f, 1e-4f);
    EXPECT_NEAR(c.r, 5.0f, 1e-4f);
    // Restoring a point may cost a rounding, so each coordinate is allowed one relative
    // FLT_EPSILON, about 1.8e-6 for 15.
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_NEAR(points[i], before[i], std::fabs(before[i]) * FLT_EPSILON) << i;
}

TEST(FitCircle, ManyPointsOfAnArcFitTheirCircle) {
    std::vector<float> points;
    // The angles stop at 1.95 radians, so the points cover less than a third of the circle.
    for (int i = 0; i < 40; ++i) {
        const double t = i * 0.05;  // a 2-radian arc
        points.push_back(static_cast<float>(120.5 + 33.0 * std::cos(t)));
        points.push_back(static_cast<float>(-40.25 + 33.0 * std::sin(t)));
    }
    const Circle c = fit(points);
    EXPECT_NEAR(c.x, 120.5f, 1e-2f);
    EXPECT_NEAR(c.y, -40.25f, 1e-2f);
    EXPECT_NEAR(c.r, 33.0f, 1e-2f);
}

TEST(FitCircle, CollinearOrCoincidentPointsGiveNoCircle) {
    const std::vector<std::vector<float>> cases = {
        {0, 0, 1, 1, 2, 2, 3, 3},  // one diagonal line
        {4, 1, 4, 5, 4, 9},        // vertical
        {-2, 7, 3, 7, 8, 7},       // horizontal
        {5, 5, 5, 5, 5, 5},        // one point three times
    };
    for (auto points : cases) {
        const std::vector<float> before = points;
        const Circle c = fit(points);
        EXPECT_EQ(c.x, 0.0f);
        EXPECT_EQ(c.y, 0.0f);
        EXPECT_EQ(c.r, 0.0f);
        EXPECT_EQ(points, before);
    }
}

TEST(FitLine, SlopesAndInterceptsOfTheDistinctPaths) {
    struct Case {
        std::vector<float> points;
        double k, b;
    };
    // In the vertical case b still comes from the mean point: mean y 1 minus the slope times x 3.
    // Coincident points get the same slope but b = 0, and a single point gets zeros, not a line
    // through it.
    const Case cases[] = {
        {{0, 0, 1, 2, 2, 4}, 2.0, 0.0},  // steep: fitted on swapped axes
        {{3, 0, 3, 1, 3, 2}, kVerticalSlope, 1.0 - kVerticalSlope * 3.0},  // vertical
        {{5, 5, 5, 5, 5, 5}, kVerticalSlope, 0.0},                         // coincident: no swap
        {{5, 5}, 0.0, 0.0},                                                // one point
        {{-1, 7, 0, 7, 4, 7}, 0.0, 7.0},                                   // horizontal
        {{0, 1, 2, 2, 4, 3}, 0.5, 1.0},                                    // shallow: direct fit
        {{0, 9, 1, 6, 2, 3}, -3.0, 9.0},                                   // steep, falling
    };
    for (const auto& c : cases) {
        std::vector<float> points = c.points;
        double k = -99.0, b = -99.0;
        imaging::fitLine(static_cast<int>(points.size() / 2), points.data(), &k, &b);
        EXPECT_DOUBLE_EQ(k, c.k) << "points[0..1] = " << c.points[0] << "," << c.points[1];
        EXPECT_DOUBLE_EQ(b, c.b) << "points[0..1] = " << c.points[0] << "," << c.points[1];
        EXPECT_EQ(points, c.points);  // swapped back exactly
    }
}

TEST(FitLine, SwappedPathTakesTheInterceptFromSinglePrecisionMeans) {
    // Means 1/3 and 10/3 are not floats; the swapped path rounds them first.
    std::vector<float> points = {0, 0, 0, 3, 1, 7};
    // The swapped fit regresses x on y and inverts the slope: 222/9 over 33/9 gives k = 6.727,
    // where a direct fit would give 5.5. The intercept 10/3 - k / 3 is then about 1.09.
    double k = 0.0, b = 0.0;
    imaging::fitLine(3, points.data(), &k, &b);
    const double mx = 1.0 / 3.0, my = 10.0 / 3.0;
    const double sxy = (0 - my) * (0 - mx) + (3 - my) * (0 - mx) + (7 - my) * (1 - mx);
    const double syy = (0 - my) * (0 - my) + (3 - my) * (3 - my) + (7 - my) * (7 - my);
    EXPECT_NEAR(k, syy / sxy, 1e-6);
    EXPECT_EQ(b, static_cast<double>(static_cast<float>(my)) -
                     k * static_cast<double>(static_cast<float>(mx)));
    // Without this check, a fit that kept the means in double precision would look much the same.
    EXPECT_NE(b, my - k * mx);
}

TEST(PointLineDistance, PerpendicularDistanceAndDegenerateLine) {
    const float a[2] = {0, 0}, b[2] = {10, 0}, p[2] = {0, 5};
    EXPECT_FLOAT_EQ(imaging::pointLineDistance(a, b, p), 5.0f);

    const float c[2] = {1, 1}, d[2] = {4, 5}, q[2] = {5, 1};  // 3-4-5 triangle
    // The direction (3, 4) has length 5 and q lies (4, 0) from c, so the cross product is 16 in
    // size and the distance 3.2.
    EXPECT_NEAR(imaging::pointLineDistance(c, d, q), 16.0f / 5.0f, 1e-5f);

    EXPECT_EQ(imaging::pointLineDistance(a, a, p), FLT_MAX);
    const float near[2] = {2e-4f, 0};
    // End points 0.0002 apart already count as one point, so no line direction is taken from them.
    EXPECT_EQ(imaging::pointLineDistance(a, near, p), FLT_MAX);
}

TEST(IntersectLines, CrossingAndParallelLines) {
    const float a1[2] = {0, 0}, a2[2] = {4, 4}, b1[2] = {0, 4}, b2[2] = {4, 0};
    float out[2] = {-1, -1};
    ASSERT_TRUE(imaging::intersectLines(a1, a2, b1, b2, out));
    EXPECT_FLOAT_EQ(out[0], 2.0f);
    EXPECT_FLOAT_EQ(out[1], 2.0f);

    const float c1[2] = {0, 1}, c2[2] = {4, 5};
    float untouched[2] = {-7, 8};
    EXPECT_FALSE(imaging::intersectLines(a1, a2, c1, c2, untouched));
    EXPECT_EQ(untouched[0], -7.0f);
    EXPECT_EQ(untouched[1], 8.0f);
}

TEST(RotateVector, QuarterTurnAndNegligibleAngles) {
    double x = 1.0, y = 0.0;
    imaging::rotateVector(&x, &y, 90.0);
    // This is the cosine of 90 degrees as a double, since pi / 2 has no exact value there; the
    // result is not snapped to 0.
    EXPECT_EQ(x, 6.123233995736766e-17);
    EXPECT_EQ(y, 1.0);

    x = 3.0, y = 4.0;
    imaging::rotateVector(&x, &y, -90.0);  // +x turns towards +y, so -90 takes +y to +x
    EXPECT_NEAR(x, 4.0, 1e-15);
    EXPECT_NEAR(y, -3.0, 1e-15);

    // Angles are in degrees, and these must leave the vector exactly as it was. Really turning by
    // 1e-8 degrees would move x by about 7e-10, which a double can show.
    for (double angle : {1e-8, -1e-8, double(FLT_EPSILON)}) {
        x = 3.0, y = 4.0;
        imaging::rotateVector(&x, &y, angle);
        EXPECT_EQ(x, 3.0);
        EXPECT_EQ(y, 4.0);
    }
}

TEST(Circumcentre, RightTriangleAndCollinearPoints) {
    float cx = -1, cy = -1;
    // The circumcentre of a right triangle is the midpoint of its hypotenuse, here from (2, 0) to
    // (0, 2).
    ASSERT_TRUE(imaging::circumcentre(0, 0, 2, 0, 0, 2, &cx, &cy));
    EXPECT_FLOAT_EQ(cx, 1.0f);
    EXPECT_FLOAT_EQ(cy, 1.0f);

    ASSERT_TRUE(imaging::circumcentre(15, 20, 10, 25, 7, 16, &cx, &cy));
    EXPECT_NEAR(cx, 10.0f, 1e-5f);
    EXPECT_NEAR(cy, 20.0f, 1e-5f);

    // The calls above wrote results, so the marks are set again to show that a failed call leaves
    // them alone.
    cx = cy = -1;
    EXPECT_FALSE(imaging::circumcentre(0, 0, 1, 1, 3, 3, &cx, &cy));
    EXPECT_FALSE(imaging::circumcentre(2, 2, 2, 2, 2, 2, &cx, &cy));
    EXPECT_EQ(cx, -1.0f);
    EXPECT_EQ(cy, -1.0f);
}

}  // namespace
