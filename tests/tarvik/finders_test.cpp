// The caliper finders on small synthetic images: a step edge for the line
// finder, a bright disc (with dark spokes cut out to make rays miss) for the
// circle finders.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "imaging/finders.h"
#include "support/gray_image.h"

namespace {

using imaging::EdgePoint;
using imaging::findCircle;
using imaging::findCircleBasic;
using imaging::findLine;
using testing_support::Gray;

constexpr double kPi = 3.141592653589793;

bool isMiss(const EdgePoint& p) { return p.x == -FLT_MAX && p.y == -FLT_MAX; }

// Dark (50) left of column edgeX(y), bright (200) from it on.
template <typename EdgeX>
Gray verticalStep(int w, int h, EdgeX edgeX) {
    Gray g(w, w, h, 50);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x >= edgeX(y)) g.at(x, y) = 200;
    return g;
}

Gray transposed(const Gray& g) {
    Gray t(g.height, g.height, g.width);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) t.at(y, x) = g.at(x, y);
    return t;
}

struct Segment {
    float x1 = -7, y1 = -7, x2 = -7, y2 = -7;
};

// Band across (50, 50), lines along +x (angle 0) or +y (angle 90), one line
// per row or column when lineCount = 2 * halfWidth + 1.
bool runFindLine(const Gray& g, float angle, int halfWidth, int lineCount, int groupSize,
                 Segment& s, std::vector<EdgePoint>& points, int halfLength = 15) {
    points.assign(static_cast<size_t>(std::max(lineCount, 1)), EdgePoint{1.0f, 1.0f});
    return findLine(g.data(), g.width, g.stride, g.height, halfLength, halfWidth, 50, 50, angle,
                    lineCount, 3, groupSize, 20, 1, &s.x1, &s.y1, &s.x2, &s.y2, points.data(), 0,
                    0);
}

TEST(FindLine, TwoPointsGiveTheSegmentThroughThem) {
    const Gray g = verticalStep(100, 100, [](int y) { return 50 + (y - 50) / 3; });
    Segment s;
    std::vector<EdgePoint> points;
    ASSERT_TRUE(runFindLine(g, 0.0f, 5, 2, 1, s, points));
    ASSERT_FALSE(isMiss(points[0]));
    ASSERT_FALSE(isMiss(points[1]));
    EXPECT_NEAR(s.x1, points[0].x, 1e-3);
    EXPECT_NEAR(s.y1, points[0].y, 1e-3);
    EXPECT_NEAR(s.x2, points[1].x, 1e-3);
    EXPECT_NEAR(s.y2, points[1].y, 1e-3);
}

// Eleven rows 45..55 with the edge at 49.5, except row 50 where it lies at
// 59.5. The line is vertical, so it is fitted in the swapped frame; the off
// point goes in the first pass, and the segment keeps the first and last
// rows.
TEST(FindLine, PointTenPixelsOffGoesAndASteepLineKeepsItsEndRows) {
    const Gray g = verticalStep(100, 100, [](int y) { return y == 50 ? 60 : 50; });
    Segment s;
    std::vector<EdgePoint> points;
    ASSERT_TRUE(runFindLine(g, 0.0f, 5, 11, 1, s, points));
    for (int j = 0; j < 11; ++j) {
        EXPECT_FLOAT_EQ(points[j].x, j == 5 ? 59.5f : 49.5f) << j;
        EXPECT_FLOAT_EQ(points[j].y, 45.0f + j) << j;
    }
    EXPECT_FLOAT_EQ(s.x1, 49.5f);
    EXPECT_FLOAT_EQ(s.y1, 45.0f);
    EXPECT_FLOAT_EQ(s.x2, 49.5f);
    EXPECT_FLOAT_EQ(s.y2, 55.0f);
}

// The same scene turned by 90 degrees stays in the unswapped frame: the
// segment keeps the first and last columns.
TEST(FindLine, FlatLineKeepsItsEndColumns) {
    const Gray g =
        transposed(verticalStep(100, 100, [](int y) { return y == 50 ? 60 : 50; }));
    Segment s;
    std::vector<EdgePoint> points;
    ASSERT_TRUE(runFindLine(g, 90.0f, 5, 11, 1, s, points));
    EXPECT_NEAR(s.x1, points[0].x, 1e-3);
    EXPECT_NEAR(s.x2, points[10].x, 1e-3);
    EXPECT_NEAR(s.y1, 49.5f, 1e-3);
    EXPECT_NEAR(s.y2, 49.5f, 1e-3);
    EXPECT_NEAR(s.x1, 55.0f, 1e-3);  // the band's first line lies at +x
    EXPECT_NEAR(s.x2, 45.0f, 1e-3);
}

TEST(FindLine, FailuresLeaveTheSegmentAsItWas) {
    const Gray edge = verticalStep(100, 100, [](int) { return 50; });
    const Gray flat(100, 100, 100, 50);
    // A row whose edge lies out of reach of its scan line, to make a miss.
    const Gray oneEdge = verticalStep(100, 100, [](int y) { return y == 45 ? 50 : 1000; });
    struct Case {
        const char* name;
        const Gray* g;
        int halfLength, lineCount, groupSize;
    } cases[] = {
        {"no edge", &flat, 15, 11, 1},
        {"one usable point", &oneEdge, 15, 11, 1},
        {"scan rejects halfLength 0", &edge, 0, 11, 1},
        {"no lines", &edge, 15, 0, 1},
        {"negative line count", &edge, 15, -4, 1},
    };
    for (const Case& c : cases) {
        Segment s;
        std::vector<EdgePoint> points;
        EXPECT_FALSE(runFindLine(*c.g, 0.0f, 5, c.lineCount, c.groupSize, s, points,
                                 c.halfLength))
            << c.name;
        EXPECT_EQ(s.x1, -7.0f) << c.name;
        EXPECT_EQ(s.y1, -7.0f) << c.name;
        EXPECT_EQ(s.x2, -7.0f) << c.name;
        EXPECT_EQ(s.y2, -7.0f) << c.name;
    }
}

// A bright disc of radius 20 at (50, 50) on black, with black spokes
// leaving the disc along the given angles (degrees): a ray along a spoke
// sees no step.
Gray discWithSpokes(std::initializer_list<double> spokeAngles) {
    Gray g(100, 100, 100, 0);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if ((x - 50) * (x - 50) + (y - 50) * (y - 50) <= 400) g.at(x, y) = 200;
    for (double a : spokeAngles) {
        const double c = std::cos(a * kPi / 180.0), s = std::sin(a * kPi / 180.0);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const double along = (x - 50) * c + (y - 50) * s;
                const double across = -(x - 50) * s + (y - 50) * c;
                if (along > 5.0 && std::fabs(across) <= 2.5) g.at(x, y) = 0;
            }
    }
    return g;
}

struct CircleRun {
    bool result = false;
    float circle[3] = {-7.0f, -7.0f, -7.0f};
    std::vector<EdgePoint> points;

    bool untouched() const {
        return circle[0] == -7.0f && circle[1] == -7.0f && circle[2] == -7.0f;
    }
};

// Rays from radius 30 inwards to 10 over the full turn, dark to bright.
CircleRun runFindCircle(const Gray& g, int rayCount, int groupSize, int outer = 30) {
    CircleRun r;
    r.points.assign(static_cast<size_t>(std::max(rayCount, 1)), EdgePoint{3.0f, 3.0f});
    r.result = findCircle(g.data(), g.width, g.stride, g.height, 50, 50, outer, 10, -180.0f,
                          180.0f, false, 1, 20, rayCount, 3, groupSize, r.circle, r.points.data(),
                          0, 0);
    return r;
}

CircleRun runFindCircleBasic(const Gray& g, int rayCount, int outer = 30) {
    CircleRun r;
    r.points.assign(static_cast<size_t>(std::max(rayCount, 1)), EdgePoint{3.0f, 3.0f});
    r.result = findCircleBasic(g.data(), g.width, g.stride, g.height, 50, 50, outer, 10, -180.0f,
                               180.0f, false, 1, 20, rayCount, 3, 0, r.circle, r.points.data());
    return r;
}

void expectDisc(const CircleRun& r, const char* what) {
    EXPECT_TRUE(r.result) << what;
    EXPECT_NEAR(r.circle[0], 50.0f, 0.3) << what;
    EXPECT_NEAR(r.circle[1], 50.0f, 0.3) << what;
    EXPECT_NEAR(r.circle[2], 20.0f, 0.6) << what;  // edges at 19.5 to 20.5
}

// 20 rays at -171, -153, ... degrees; ray 7 runs along -45 degrees. With
// groups of 5 its miss drops rays 5 to 9; the 15 others come first in the
// caller's array, then 5 misses.
TEST(FindCircle, GroupWithAMissIsDroppedAndTheUsablePointsComeFirst) {
    const Gray g = discWithSpokes({-45.0});
    const CircleRun basic = runFindCircleBasic(g, 20);
    ASSERT_TRUE(isMiss(basic.points[7]));
    std::vector<EdgePoint> expected;
    for (int k = 0; k < 20; ++k) {
        if (k != 7) {
            EXPECT_FALSE(isMiss(basic.points[k])) << k;
        }
        if (k < 5 || k > 9) expected.push_back(basic.points[k]);
    }
    expectDisc(basic, "basic");

    const CircleRun r = runFindCircle(g, 20, 5);
    expectDisc(r, "grouped");
    for (int i = 0; i < 15; ++i) {
        EXPECT_FLOAT_EQ(r.points[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(r.points[i].y, expected[i].y) << i;
    }
    for (int i = 15; i < 20; ++i) EXPECT_TRUE(isMiss(r.points[i])) << i;

    // Without groups only the missing ray goes.
    const CircleRun single = runFindCircle(g, 20, 1);
    for (int i = 0; i < 19; ++i) EXPECT_FALSE(isMiss(single.points[i])) << i;
    EXPECT_TRUE(isMiss(single.points[19]));
}

// findCircleBasic leaves the scan's layout: one entry per ray, in ray order.
TEST(FindCircle, BasicFinderKeepsOneEntryPerRay) {
    const CircleRun r = runFindCircleBasic(discWithSpokes({-45.0, 45.0}), 20);
    expectDisc(r, "basic");
    for (int k = 0; k < 20; ++k) EXPECT_EQ(isMiss(r.points[k]), k == 7 || k == 12) << k;
}

TEST(FindCircle, FourPointsAreAllFitted) {
    const Gray g = discWithSpokes({});
    expectDisc(runFindCircle(g, 4, 1), "findCircle");
    expectDisc(runFindCircleBasic(g, 4), "findCircleBasic");
}

// Rays at -135, -45, 45 and 135 degrees; spokes on two of them leave two
// usable points.
TEST(FindCircle, FailuresLeaveTheCircleAsItWas) {
    const Gray disc = discWithSpokes({});
    const Gray twoRays = discWithSpokes({-135.0, -45.0});
    const Gray black(100, 100, 100, 0);
    struct Case {
        const char* name;
        const Gray* g;
        int rayCount, outer;
    } cases[] = {
        {"two usable points", &twoRays, 4, 30},
        {"no edges", &black, 20, 30},
        {"ring too thin for the scan", &disc, 20, 12},
        {"no rays", &disc, 0, 30},
        {"negative ray count", &disc, -3, 30},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(runFindCircle(*c.g, c.rayCount, 1, c.outer).result) << c.name;
        EXPECT_TRUE(runFindCircle(*c.g, c.rayCount, 1, c.outer).untouched()) << c.name;
        const CircleRun basic = runFindCircleBasic(*c.g, c.rayCount, c.outer);
        EXPECT_FALSE(basic.result) << c.name;
        EXPECT_TRUE(basic.untouched()) << c.name;
    }

    // Two rays: findCircle returns before scanning.
    const CircleRun two = runFindCircle(disc, 2, 1);
    EXPECT_FALSE(two.result);
    EXPECT_TRUE(two.untouched());
    EXPECT_EQ(two.points[0].x, 3.0f);
    EXPECT_EQ(two.points[1].y, 3.0f);

    // A rejected basic scan leaves the points as they were.
    const CircleRun thin = runFindCircleBasic(disc, 20, 12);
    for (const EdgePoint& p : thin.points) EXPECT_EQ(p.x, 3.0f);
}

}  // namespace
