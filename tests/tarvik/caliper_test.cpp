/*
 * Checks caliper scans along rays and along parallel band lines, on drawn images whose edge
 * position is known beforehand: a column step, a row step, a disk and a uniformly bright field.
 * The helpers fill the output with a marker point, unpack an argument struct and forward to the
 * scan, so a test can tell a written miss from a point left alone. The return value and the points
 * are separate results: a scan with accepted arguments returns true even when it finds no edge,
 * and the point is then a missing one.
 */
#include "imaging/caliper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "support/gray_image.h"

namespace {

using imaging::EdgePoint;
using imaging::isMissingEdgePoint;
using testing_support::Gray;

// The step of 150 grey levels is far above the threshold of 20 passed throughout these tests, so a
// miss comes from polarity, geometry or rejected arguments, not from weak contrast.
constexpr uint8_t kDark = 50, kBright = 200;

// Columns left of firstBright are dark, the rest bright.
Gray columnStep(int w, int h, int firstBright) {
    // The stride is three more than the width, so a scan that stepped rows by width would drift
    // three columns per row and miss the expected x.
    Gray g(w, w + 3, h, kDark);
    for (int y = 0; y < h; ++y)
        for (int x = firstBright; x < w; ++x) g.at(x, y) = kBright;
    return g;
}

// A bright disk of the given radius on a dark ground.
Gray disk(int side, float cx, float cy, float radius) {
    Gray g(side, side, side, kDark);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (std::hypot(x - cx, y - cy) <= radius) g.at(x, y) = kBright;
    return g;
}

// Filled by position in the tests. Most fields are ints, so reordering them would still compile
// and silently change what each test asks for. The order also differs from BandArgs, where
// halfWindow and threshold come before polarity.
struct RadialArgs {
    int cx, cy, outer, inner;
    float start, end;
    bool outward;
    int polarity, threshold, rays, halfWindow, mode, shift;
};

// The marker (1, 2) lets a test see whether the scan wrote to the output at all. At least one
// point is allocated even for zero or negative ray counts, which keeps p[0] readable after a
// rejected call and avoids turning -4 into a huge size_t.
bool radial(const Gray& g, const RadialArgs& a, std::vector<EdgePoint>& points) {
    points.assign(size_t(std::max(a.rays, 1)), EdgePoint{1.0f, 2.0f});
    return imaging::scanRadialEdges(g.data(), g.width, g.stride, g.height, a.cx, a.cy, a.outer,
                                    a.inner, a.start, a.end, a.outward, a.polarity, a.threshold,
                                    a.rays, a.halfWindow, points.data(), a.mode, a.shift);
}

// Takes the same struct as radial so that both scans can run on identical arguments, but mode and
// shift are not passed on and have no effect here.
bool radialBasic(const Gray& g, const RadialArgs& a, std::vector<EdgePoint>& points) {
    points.assign(size_t(std::max(a.rays, 1)), EdgePoint{1.0f, 2.0f});
    return imaging::scanRadialEdgesBasic(g.data(), g.width, g.stride, g.height, a.cx, a.cy, a.outer,
                                         a.inner, a.start, a.end, a.outward, a.polarity,
                                         a.threshold, a.rays, a.halfWindow, points.data());
}

// Also filled by position. The scan runs halfLength to each side of the centre along the angle,
// and halfWidth limits how far the lines spread across it.
struct BandArgs {
    int halfLength, halfWidth, cx, cy;
    float angle;
    int lines, halfWindow, threshold, polarity, mode, shift;
};

bool band(const Gray& g, const BandArgs& a, std::vector<EdgePoint>& points) {
    points.assign(size_t(std::max(a.lines, 1)), EdgePoint{1.0f, 2.0f});
    return imaging::scanBandEdges(g.data(), g.width, g.stride, g.height, a.halfLength, a.halfWidth,
                                  a.cx, a.cy, a.angle, a.lines, a.halfWindow, a.threshold,
                                  a.polarity, points.data(), a.mode, a.shift);
}

// Compares exactly, without tolerance, so it suits only calls expected to do identical arithmetic.
// A NaN coordinate would make two lists differ even if they were otherwise alike.
bool samePoints(const std::vector<EdgePoint>& a, const std::vector<EdgePoint>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
}

TEST(CaliperStepDetector, ModesAndPolarityOnAStep) {
    // One band line along +x over x = 18..38 at y = 8: the profile steps
    // from 50 to 200 at sample 12, the column x = 30.
    const Gray g = columnStep(60, 20, 30);
    struct Case {
        int polarity, mode;
        bool found;
        float x;
    };
    // Mode 0 gives the boundary itself, 18 + 11.5 = 29.5. With a half window of 3, mode -1 lands
    // three pixels before it and mode 1 two pixels after it. Polarity 0 accepts the rise just as 1
    // does, while -1 wants a fall and finds none.
    const Case cases[] = {{1, -1, true, 26.5f}, {1, 0, true, 29.5f}, {1, 1, true, 31.5f},
                          {0, -1, true, 26.5f}, {0, 0, true, 29.5f}, {0, 1, true, 31.5f},
                          {-1, -1, false, 0},   {-1, 0, false, 0},   {-1, 1, false, 0}};
    for (const Case& c : cases) {
        std::vector<EdgePoint> p;
        ASSERT_TRUE(band(g, {10, 2, 28, 10, 0.0f, 1, 3, 20, c.polarity, c.mode, 0}, p));
        if (!c.found) {
            EXPECT_TRUE(isMissingEdgePoint(p[0])) << c.polarity << " " << c.mode;
            continue;
        }
        EXPECT_EQ(p[0].x, c.x) << c.polarity << " " << c.mode;
        EXPECT_EQ(p[0].y, 8.0f);
    }
}

// A single ray runs down the middle of its sector: -10 to 10 degrees gives angle 0, so the ray
// stays on row 10 and covers x = 20 to 40.
TEST(ScanRadialEdges, SingleRayMeetsTheStepHalfwayBetweenPixels) {
    const Gray g = columnStep(60, 20, 30);
    std::vector<EdgePoint> p;
    // Outward from the centre over the rise, and inward from the bright side over the fall.
    ASSERT_TRUE(radial(g, {20, 10, 20, 0, -10.0f, 10.0f, true, 1, 20, 1, 3, 0, 0}, p));
    EXPECT_EQ(p[0].x, 29.5f);
    EXPECT_EQ(p[0].y, 10.0f);
    // Scanning inward reverses the profile: starting at x = 40 it goes from 200 to 50, hence
    // polarity -1 for the same boundary.
    ASSERT_TRUE(radial(g, {20, 10, 20, 0, -10.0f, 10.0f, false, -1, 20, 1, 3, 0, 0}, p));
    EXPECT_EQ(p[0].x, 29.5f);
    ASSERT_TRUE(radialBasic(g, {20, 10, 20, 0, -10.0f, 10.0f, true, 1, 20, 1, 3, 0, 0}, p));
    EXPECT_EQ(p[0].x, 29.5f);
    EXPECT_EQ(p[0].y, 10.0f);
    // A rise is not a fall.
    ASSERT_TRUE(radial(g, {20, 10, 20, 0, -10.0f, 10.0f, true, -1, 20, 1, 3, 0, 0}, p));
    EXPECT_TRUE(isMissingEdgePoint(p[0]));
}

TEST(ScanRadialEdges, RadiusLimits) {
    const Gray g = columnStep(60, 20, 30);
    std::vector<EdgePoint> p;
    // The outer radius must exceed the inner by at least 3: 12 - 10 is refused and 13 - 10
    // accepted. The accepted call covers only bright columns, 30 to 33, so just its return value
    // is checked.
    EXPECT_FALSE(radial(g, {20, 10, 12, 10, -10.0f, 10.0f, true, 1, 20, 1, 3, 0, 0}, p));
    EXPECT_TRUE(isMissingEdgePoint(p[0]));  // the miss is written before the check
    EXPECT_FALSE(radial(g, {20, 10, 5, 10, -10.0f, 10.0f, true, 1, 20, 1, 3, 0, 0}, p));
    EXPECT_TRUE(radial(g, {20, 10, 13, 10, -10.0f, 10.0f, true, 1, 20, 1, 3, 0, 0}, p));

    EXPECT_FALSE(radialBasic(g, {20, 10, 12, 10, -10.0f, 10.0f, true, 1, 20, 1, 3, 0, 0}, p));
    EXPECT_EQ(p[0].x, 1.0f);  // left untouched
    EXPECT_TRUE(radialBasic(g, {20, 10, 13, 10, -10.0f, 10.0f, true, 1, 20, 1, 3, 0, 0}, p));
}

TEST(ScanRadialEdges, TwentyRaysAroundTheFullTurn) {
    const Gray g = disk(101, 50.0f, 50.0f, 30.0f);
    for (int shift : {0, 2}) {
        std::vector<EdgePoint> p, basic;
        ASSERT_TRUE(radial(g, {50, 50, 45, 5, -180.0f, 180.0f, true, -1, 20, 20, 2, 0, shift}, p));
        for (int k = 0; k < 20; ++k) {
            ASSERT_FALSE(isMissingEdgePoint(p[size_t(k)])) << k;
            const double dx = p[size_t(k)].x - 50.0, dy = p[size_t(k)].y - 50.0;
            const double angle = std::atan2(dy, dx) * 180.0 / 3.141592653589793;
            // Rays sit at the middle of equal slices: 360 / 20 = 18 degrees each, so the first is
            // at -180 + 9 = -171 and the last at 171.
            EXPECT_NEAR(angle, -171.0 + 18.0 * k, 0.01) << "ray " << k;
            // The disk's rim follows whole pixels, so the measured radius may differ from 30 by a
            // fraction that varies with the angle.
            EXPECT_NEAR(std::hypot(dx, dy), 30.0, 1.0) << "ray " << k;
        }
    }
}

TEST(ScanRadialEdges, SectorIsReducedToOneTurn) {
    const Gray g = disk(101, 50.0f, 50.0f, 30.0f);
    std::vector<EdgePoint> reduced, given;
    ASSERT_TRUE(radial(g, {50, 50, 45, 5, 10.0f, 370.0f, true, -1, 20, 7, 2, 0, 0}, reduced));
    // The span of 720 degrees comes down to 360, the same as 10 to 370. The negative case below
    // keeps its direction: 10 to -710 becomes 10 to -350.
    ASSERT_TRUE(radial(g, {50, 50, 45, 5, 10.0f, 730.0f, true, -1, 20, 7, 2, 0, 0}, given));
    EXPECT_TRUE(samePoints(reduced, given));
    ASSERT_TRUE(radial(g, {50, 50, 45, 5, 10.0f, -710.0f, true, -1, 20, 7, 2, 0, 0}, given));
    ASSERT_TRUE(radial(g, {50, 50, 45, 5, 10.0f, -350.0f, true, -1, 20, 7, 2, 0, 0}, reduced));
    EXPECT_TRUE(samePoints(reduced, given));

    // Ends far away or infinite take no time; an undefined sector finds nothing.
    ASSERT_TRUE(radial(g, {50, 50, 45, 5, 0.0f, 1e30f, true, -1, 20, 7, 2, 0, 0}, given));
    const float inf = std::numeric_limits<float>::infinity();
    ASSERT_TRUE(radial(g, {50, 50, 45, 5, 0.0f, inf, true, -1, 20, 7, 2, 0, 0}, given));
    for (const EdgePoint& e : given) EXPECT_TRUE(isMissingEdgePoint(e));
    ASSERT_TRUE(radialBasic(g, {50, 50, 45, 5, -inf, 3.0f, true, -1, 20, 7, 2, 0, 0}, given));
}

TEST(ScanRadialEdges, ShiftIsClampedToZeroToFive) {
    // The disk's centre is slightly off the scan centre (50, 50), so the edge distance varies from
    // ray to ray and the comparison covers more than one repeated value.
    const Gray g = disk(101, 50.3f, 49.6f, 30.0f);
    std::vector<EdgePoint> a, b;
    ASSERT_TRUE(radial(g, {50, 50, 45, 5, -180.0f, 180.0f, true, -1, 20, 12, 2, 0, 9}, a));
    ASSERT_TRUE(radial(g, {50, 50, 45, 5, -180.0f, 180.0f, true, -1, 20, 12, 2, 0, 5}, b));
    EXPECT_TRUE(samePoints(a, b));
    ASSERT_TRUE(radial(g, {50, 50, 45, 5, -180.0f, 180.0f, true, -1, 20, 12, 2, 0, -2}, a));
    ASSERT_TRUE(radial(g, {50, 50, 45, 5, -180.0f, 180.0f, true, -1, 20, 12, 2, 0, 0}, b));
    EXPECT_TRUE(samePoints(a, b));
}

TEST(ScanRadialEdges, NoEdgeBeyondTheBorder) {
    // A ray that leaves a bright image repeats its last sample instead of falling to 0.
    const Gray g(40, 40, 40, kBright);
    for (int shift : {0, 1}) {
        std::vector<EdgePoint> p;
        // The ray aims at x = 60 while the last column is 39. Polarity 0 accepts a change in
        // either direction, so a drop from 200 to 0 at the border would be reported as an edge.
        ASSERT_TRUE(radial(g, {30, 20, 30, 0, -10.0f, 10.0f, true, 0, 20, 1, 3, 0, shift}, p));
        EXPECT_TRUE(isMissingEdgePoint(p[0])) << shift;
    }
    std::vector<EdgePoint> p;
    ASSERT_TRUE(radialBasic(g, {30, 20, 30, 0, -10.0f, 10.0f, true, 0, 20, 1, 3, 0, 0}, p));
    EXPECT_TRUE(isMissingEdgePoint(p[0]));
}

TEST(ScanRadialEdges, RejectedArguments) {
    const Gray g = columnStep(60, 20, 30);
    const Gray narrow = columnStep(1, 20, 0), low = columnStep(60, 1, 30);
    // A valid baseline, the same as the single-ray test; the calls below spoil one argument at a
    // time, so a refusal can be traced to that argument.
    const RadialArgs a{20, 10, 20, 0, -10.0f, 10.0f, true, 1, 20, 1, 3, 0, 0};
    std::vector<EdgePoint> p;
    EXPECT_FALSE(radial(narrow, a, p));
    EXPECT_FALSE(radial(low, a, p));
    RadialArgs none = a;
    none.rays = 0;
    EXPECT_FALSE(radial(g, none, p));
    EXPECT_FALSE(radialBasic(g, none, p));
    // The marker was put back by the last radialBasic call, so finding it intact shows that the
    // basic scan wrote nothing for zero rays.
    EXPECT_EQ(p[0].x, 1.0f);
    none.rays = -4;
    EXPECT_FALSE(radialBasic(g, none, p));
    EXPECT_FALSE(radialBasic(narrow, a, p));
    EXPECT_FALSE(radialBasic(low, a, p));
    EXPECT_EQ(p[0].x, 1.0f);
    // Called directly because the helper always supplies valid pointers. The sizes 60, 63 and 20
    // repeat the width, stride and height of g.
    EXPECT_FALSE(imaging::scanRadialEdges(nullptr, 60, 63, 20, 20, 10, 20, 0, -10, 10, true, 1, 20,
                                          1, 3, p.data(), 0, 0));
    EXPECT_FALSE(imaging::scanRadialEdges(g.data(), 60, 63, 20, 20, 10, 20, 0, -10, 10, true, 1, 20,
                                          1, 3, nullptr, 0, 0));
}

TEST(ScanBandEdges, LinesSitAtTheirOffsetsAcrossTheBand) {
    const Gray g = columnStep(60, 40, 30);
    std::vector<EdgePoint> p;
    // Spacing is (2 * 3 + 1) / 3 and the first line lies at -halfWidth, so the lines are not
    // centred on the band: the last stops at 5/3, short of +3.
    ASSERT_TRUE(band(g, {10, 3, 28, 20, 0.0f, 3, 3, 20, 1, 0, 0}, p));
    // spacing 7/3: offsets -3, -2/3 and 5/3.
    const float spacing = 7.0f / 3.0f;
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(p[size_t(j)].x, 29.5f);
        EXPECT_FLOAT_EQ(p[size_t(j)].y, 20.0f + (float(j) * spacing - 3.0f));
    }
    EXPECT_FLOAT_EQ(p[0].y, 17.0f);
    EXPECT_FLOAT_EQ(p[1].y, 20.0f - 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(p[2].y, 20.0f + 5.0f / 3.0f);
}

TEST(ScanBandEdges, TurnedBandScansAlongItsAngle) {
    // Rows above y = 25 dark, from 25 down bright; the band turned by 90
    // degrees scans downwards, its lines spread along -x.
    Gray g(40, 40, 50, kDark);
    for (int y = 25; y < 50; ++y)
        for (int x = 0; x < 40; ++x) g.at(x, y) = kBright;
    std::vector<EdgePoint> p;
    // The scan covers y = 10 to 34 and meets the rise between rows 24 and 25. Five lines over a
    // half width of 2 are one pixel apart, from x = 22 down to 18.
    ASSERT_TRUE(band(g, {12, 2, 20, 22, 90.0f, 5, 3, 20, 1, 0, 0}, p));
    for (int j = 0; j < 5; ++j) {
        ASSERT_FALSE(isMissingEdgePoint(p[size_t(j)])) << j;
        EXPECT_NEAR(p[size_t(j)].y, 24.5f, 1e-4f);
        EXPECT_NEAR(p[size_t(j)].x, 20.0f - (float(j) - 2.0f), 1e-4f);
    }
}

TEST(ScanBandEdges, HalfLengthOfOneKeepsAWindowOfOne) {
    const Gray g = columnStep(60, 20, 30);
    for (int halfWindow : {1, 5, 0}) {
        std::vector<EdgePoint> p;
        // Only the samples at x = 29, 30 and 31 exist, so there is room for a half window of 1 at
        // most. Requests for 5 and 0 must give the same edge as 1.
        ASSERT_TRUE(band(g, {1, 1, 30, 10, 0.0f, 1, halfWindow, 20, 1, 0, 0}, p));
        EXPECT_EQ(p[0].x, 29.5f) << halfWindow;
    }
}

TEST(ScanBandEdges, SupersampledEdgeStaysAtTheBoundary) {
    const Gray g = columnStep(60, 20, 30);
    for (int shift : {1, 3}) {
        std::vector<EdgePoint> p;
        ASSERT_TRUE(band(g, {10, 2, 28, 10, 0.0f, 2, 3, 20, 1, 0, shift}, p));
        // Finer sampling may move the edge by a fraction of a pixel, so a tolerance replaces the
        // exact match used at shift 0.
        for (const EdgePoint& e : p) EXPECT_NEAR(e.x, 29.5f, 0.3f) << shift;
    }
}

TEST(ScanBandEdges, RejectedArguments) {
    const Gray g = columnStep(60, 20, 30);
    std::vector<EdgePoint> p;
    EXPECT_FALSE(band(g, {0, 2, 28, 10, 0.0f, 1, 3, 20, 1, 0, 0}, p));
    // As in the radial scan, the miss is written even though the arguments are refused, replacing
    // the helper's marker.
    EXPECT_TRUE(isMissingEdgePoint(p[0]));
    EXPECT_FALSE(band(g, {10, 0, 28, 10, 0.0f, 1, 3, 20, 1, 0, 0}, p));
    EXPECT_FALSE(band(g, {10, 2, 28, 10, 0.0f, 0, 3, 20, 1, 0, 0}, p));
    EXPECT_FALSE(band(columnStep(1, 20, 0), {10, 2, 28, 10, 0.0f, 1, 3, 20, 1, 0, 0}, p));
    EXPECT_FALSE(band(columnStep(60, 1, 30), {10, 2, 28, 10, 0.0f, 1, 3, 20, 1, 0, 0}, p));
}

}  // namespace
