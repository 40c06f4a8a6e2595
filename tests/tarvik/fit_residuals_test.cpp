/*
 * Checks the mean distance of points from a circle or line fitted to them, after a given number of
 * passes that may drop outliers. Points are flat x, y float arrays in which a hugely negative
 * coordinate marks a missing point. The helpers build such arrays, and meanCircleResidual works
 * out the circle answer from imaging::fitCircle alone, so that runs dropping nothing can be
 * compared bit for bit. FLT_MAX is the expected answer when there are too few points or no circle
 * or line exists.
 */
#include "imaging/fit_residuals.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "imaging/fitting.h"

namespace {

std::vector<float> circlePoints(int n, float cx, float cy, float r, float phase = 0.3f) {
    std::vector<float> p;
    for (int i = 0; i < n; ++i) {
        const double a = phase + 2.0 * 3.141592653589793 * i / n;
        p.push_back(float(cx + r * std::cos(a)));
        p.push_back(float(cy + r * std::sin(a)));
    }
    return p;
}

// The mean circle residual of all the points, without removals, from the same fit.
float meanCircleResidual(std::vector<float> p) {
    float cx, cy, r;
    const int n = int(p.size() / 2);
    // The fit works on the by-value copy, so the caller's points stay as they were. The sum below
    // stays in single precision because callers compare it with EXPECT_EQ.
    imaging::fitCircle(p.data(), n, &cx, &cy, &r);
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float dy = cy - p[2 * i + 1], dx = cx - p[2 * i];
        sum += std::fabs(sqrtf(dy * dy + dx * dx) - r);
    }
    return sum / float(n);
}

void appendMissing(std::vector<float>& p, int n) {
    for (int i = 0; i < n; ++i) {
        p.push_back(-FLT_MAX);
        p.push_back(-FLT_MAX);
    }
}

TEST(FitResiduals, TooFewValidPoints) {
    struct Case {
        int valid, missing;
        bool answered;
    };
    // Fewer than 5 valid points, or fewer than count / 3, give no answer.
    const Case cases[] = {{4, 6, false}, {9, 21, false}, {10, 20, true},
                          {5, 0, true},  {5, 10, true},  {5, 13, false}};
    // The division is whole: 30 / 3 = 10 rejects 9 valid points and accepts 10, and 18 / 3 = 6
    // rejects 5 although the minimum of 5 is met.
    for (const Case& c : cases) {
        std::vector<float> p = circlePoints(c.valid, 10, 20, 7);
        appendMissing(p, c.missing);
        const int count = c.valid + c.missing;
        const float circle = imaging::circleFitResidual(p.data(), count, 0);
        const float line = imaging::lineFitResidual(p.data(), count, 0);
        EXPECT_EQ(circle != FLT_MAX, c.answered) << c.valid << " of " << count;
        EXPECT_EQ(line != FLT_MAX, c.answered) << c.valid << " of " << count;
    }
    const std::vector<float> p = circlePoints(8, 0, 0, 5);
    EXPECT_EQ(imaging::circleFitResidual(p.data(), 0, 0), FLT_MAX);
    EXPECT_EQ(imaging::circleFitResidual(nullptr, 8, 0), FLT_MAX);
    EXPECT_EQ(imaging::lineFitResidual(p.data(), -3, 0), FLT_MAX);
}

TEST(FitResiduals, MissingPointsAnywhereAreSkipped) {
    std::vector<float> clean = circlePoints(12, 30, -4, 9);
    std::vector<float> mixed;
    for (int i = 0; i < 12; ++i) {
        // Pairs go in before points 0, 3, 6 and 9; with the two half-missing points below that
        // makes 22 entries, and 12 valid ones are above 22 / 3 = 7.
        if (i % 3 == 0) appendMissing(mixed, 2);
        // -3e9 is not -FLT_MAX yet marks its point as missing, so a missing coordinate is
        // recognised by a bound and not by equality.
        if (i == 5)
            mixed.insert(mixed.end(), {-FLT_MAX, 3.0f, 4.0f, -3e9f});  // one coordinate is enough
        mixed.push_back(clean[2 * i]);
        mixed.push_back(clean[2 * i + 1]);
    }
    const int count = int(mixed.size() / 2);
    EXPECT_EQ(imaging::circleFitResidual(mixed.data(), count, 2),
              imaging::circleFitResidual(clean.data(), 12, 2));
}

TEST(CircleFitResidual, PointsOnACircle) {
    const std::vector<float> five = circlePoints(5, 10, 20, 5);
    EXPECT_NEAR(imaging::circleFitResidual(five.data(), 5, 3), 0.0f, 1e-5f);

    // With exactly five points nothing is dropped, however far one lies off.
    std::vector<float> offFive = five;
    // Only the first point's x moves, by 6 on a radius of 5. Three passes are allowed, but
    // dropping a point would leave fewer than the minimum of five.
    offFive[0] += 6.0f;
    EXPECT_EQ(imaging::circleFitResidual(offFive.data(), 5, 3), meanCircleResidual(offFive));
}

TEST(CircleFitResidual, OneOutlierIsDropped) {
    std::vector<float> p = circlePoints(20, 50, 40, 10);
    p.push_back(50.0f + 18.0f);  // 8 pixels outside the circle
    p.push_back(40.0f);
    const float kept = imaging::circleFitResidual(p.data(), 21, 2);
    EXPECT_LT(kept, 1e-4f);
    // The second pass stops at once: its largest residual is below 3.
    EXPECT_EQ(imaging::circleFitResidual(p.data(), 21, 1), kept);
    EXPECT_EQ(imaging::circleFitResidual(p.data(), 21, 0), meanCircleResidual(p));
    EXPECT_GT(imaging::circleFitResidual(p.data(), 21, 0), 0.3f);
}

TEST(CircleFitResidual, CollinearPointsHaveNoCircle) {
    std::vector<float> p;
    for (int i = 0; i < 8; ++i) p.insert(p.end(), {float(i), 2.0f * float(i) + 1.0f});
    // fitCircle answers a zero circle for points on one line, and a mean taken from that would
    // merely be their distance from the origin.
    EXPECT_EQ(imaging::circleFitResidual(p.data(), 8, 2), FLT_MAX);
}

TEST(LineFitResidual, FrameDoesNotMatter) {
    std::mt19937 rng(3);
    std::normal_distribution<float> noise(0.0f, 0.4f);
    std::vector<float> p, swapped;
    const float c = std::cos(60.0f * 3.14159265f / 180.0f),
                s = std::sin(60.0f * 3.14159265f / 180.0f);
    for (int i = 0; i < 30; ++i) {
        const float t = float(i) - 15.0f, d = noise(rng);
        // The point lies t along a 60-degree line and d off it at right angles. Swapping x and y
        // changes the slope from about 1.73 to 0.58, but not the residual, which is measured
        // across the line. The noise has a mean absolute value of about 0.4 * 0.8 = 0.32, hence
        // the bounds below.
        const float x = 100.0f + t * c - d * s, y = 50.0f + t * s + d * c;
        p.insert(p.end(), {x, y});
        swapped.insert(swapped.end(), {y, x});
    }
    const float r = imaging::lineFitResidual(p.data(), 30, 0);
    EXPECT_GT(r, 0.1f);
    EXPECT_LT(r, 0.6f);
    EXPECT_NEAR(imaging::lineFitResidual(swapped.data(), 30, 0), r, 1e-4f);
}

TEST(LineFitResidual, OutlierIsDroppedAndVerticalLinesWork) {
    std::vector<float> vertical;
    for (int i = 0; i < 12; ++i) vertical.insert(vertical.end(), {7.0f, float(i)});
    EXPECT_NEAR(imaging::lineFitResidual(vertical.data(), 12, 0), 0.0f, 1e-6f);

    std::vector<float> p;
    for (int i = 0; i < 15; ++i) p.insert(p.end(), {float(i), 0.5f * float(i) + 2.0f});
    // The line has y = 5.5 at x = 7, so this point lies 14.5 above it.
    p.insert(p.end(), {7.0f, 20.0f});
    const float all = imaging::lineFitResidual(p.data(), 16, 0);
    const float kept = imaging::lineFitResidual(p.data(), 16, 3);
    EXPECT_GT(all, 1.0f);
    EXPECT_LT(kept, 1e-4f);
}

TEST(LineFitResidual, CoincidentPointsGiveNoLine) {
    // Every point the same: the line's anchor points coincide and no distance is defined.
    const std::vector<float> p(20, 4.0f);
    EXPECT_EQ(imaging::lineFitResidual(p.data(), 10, 0), FLT_MAX);
    EXPECT_EQ(imaging::lineFitResidual(p.data(), 10, 3), FLT_MAX);
}

}  // namespace
