// The difference-map stage of the first classifier: enclosed holes by class,
// and the state it hands to the line, ring and width stages.
#include "inspection/inspect/first_classifier/holes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "first_classifier_call.h"
#include "inspection/inspect/first_classifier/centre.h"
#include "inspection/inspect/first_classifier/round_pad.h"

namespace {

using first_classifier_call::Call;
using enum tarvik::InspectParam;
using region_sketch::box;
using region_sketch::Gray;
using region_sketch::line;

// A horizontal 20-px line across the window.
void wideLine(Gray& g) { box(g, 0, 50, 119, 69, 255); }
// A 5x7 void at the centre, enclosed by image material.
void centreVoid(Gray& g) { box(g, 58, 57, 62, 63, 0); }
// Extra material beside the void, near the centre: the map is not clean.
void extraNearCentre(Gray& g) { box(g, 66, 44, 72, 49, 255); }

TEST(FirstClassifierHoles, CaseTable) {
    struct Case {
        const char* name;
        std::function<void(Call&)> draw;
        int code;
        float score;
    };
    // The line fills rows 50 to 69, so its CAD width is 20. The void has to be drawn last because
    // it erases image material; it takes rows 57 to 63 and leaves material on every side, which
    // keeps it enclosed.
    const auto lineWithVoid = [](Call& c) {
        c.featureClass = 2;
        wideLine(c.cad);
        wideLine(c.image);
        centreVoid(c.image);
    };
    // Returns a drawing function for the given class. The class is captured by value because the
    // inner lambda outlives this call's parameter.
    const auto padWithVoid = [](int featureClass) {
        return [featureClass](Call& c) {
            c.featureClass = featureClass;
            box(c.cad, 30, 30, 89, 89, 255);
            box(c.image, 30, 30, 89, 89, 255);
            centreVoid(c.image);
        };
    };
    const Case cases[] = {
        {"a line with a void whose height + 1 exceeds kEnclosedVoidRatio x the CAD width: 3",
         [&](Call& c) {
             lineWithVoid(c);
             c.param(kEnclosedVoidRatio, 0.35f);  // 8 / 20.01 = 0.3998
         },
         3, 20.01f},
        {"a smaller ratio sets no marker: nothing else differs, no flaw",
         [&](Call& c) {
             lineWithVoid(c);
             // The void is 7 rows high, so the measure is (7 + 1) / 20.01 = 0.3998, just under
             // this threshold.
             c.param(kEnclosedVoidRatio, 0.4f);
         },
         0, 0.0f},
        {"with other differences the marker goes on to the line stage, which gives 3",
         [&](Call& c) {
             lineWithVoid(c);
             // The extra block covers rows 44 to 49 and so sits on the line's upper edge at row
             // 50. Its columns, 66 to 72, are clear of the void's 58 to 62, so the void stays
             // enclosed while the image now has material the CAD lacks.
             extraNearCentre(c.image);
             c.param(kEnclosedVoidRatio, 0.35f);
         },
         3, 20.01f},
        {"a rectangular pad with a hole of extent 7 >= kHoleInRectPad gives 26",
         [&](Call& c) {
             padWithVoid(1)(c);
             // The void measures 5 by 7 and its longer side is the extent. A threshold equal to
             // that extent still reports, so this pins the comparison as inclusive.
             c.param(kHoleInRectPad, 7.0f);
         },
         26, 7.0f},
        {"also when other differences remain",
         [&](Call& c) {
             padWithVoid(1)(c);
             extraNearCentre(c.image);
             c.param(kHoleInRectPad, 7.0f);
         },
         26, 7.0f},
        {"kHoleInFeature does not judge a rectangular pad",
         [&](Call& c) {
             padWithVoid(1)(c);
             // A threshold of 0 would be met by a hole of extent 7 if class 1 were judged by it.
             // The rectangular pad's own threshold stays out of the way, so the result is no flaw.
             c.param(kHoleInFeature, 0.0f);
         },
         0, 0.0f},
        {"another feature with a hole of extent 7 >= kHoleInFeature gives 4",
         [&](Call& c) {
             padWithVoid(0)(c);
             c.param(kHoleInFeature, 7.0f);
         },
         4, 7.0f},
        {"a hole below kHoleInFeature on a clean map: no flaw",
         [&](Call& c) {
             padWithVoid(4)(c);
             c.param(kHoleInFeature, 7.5f);
         },
         0, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Call c;
        k.draw(c);
        // run() sets the score to -1 before the call, so an expected score of 0 has to be written
        // by the classifier itself.
        c.run();
        EXPECT_EQ(c.code, k.code);
        EXPECT_NEAR(c.score, k.score, 1e-5);
    }
}

// Runs the stages up to the difference map and returns the state it hands
// on; the stage must pass the candidate on.
tarvik::FirstClassifierRun handOver(Call& c, std::vector<int16_t>& stack) {
    // The returned state holds pointers into c and stack, so both must outlive it and stack must
    // not be resized while it is in use.
    tarvik::FirstClassifierRun run = c.stageRun(stack);
    // The stages run in this order on one shared state, and an empty result means the candidate is
    // passed on. The checks are non-fatal because gtest's ASSERT macros need a function returning
    // void; after a failure the later stages still run.
    EXPECT_FALSE(tarvik::runCentreStage(run).has_value());
    EXPECT_FALSE(tarvik::runRoundPadStage(run).has_value());
    EXPECT_FALSE(tarvik::runHoleStage(run).has_value());
    return run;
}

// The oblique lines' nearest skeleton points lie a pixel off the diagonals.
TEST(FirstClassifierHoles, SkeletonPointAndDirection) {
    // Marks a case whose angle is not compared. It lies outside the -90 to 90 range checked for
    // every case, so it cannot be mistaken for a real expectation.
    constexpr float kAnyAngle = 1000.0f;
    struct Case {
        const char* name;
        std::function<void(Gray&)> cad;
        int featureClass;
        bool horizontal, vertical;
        float angle;
        bool lineEnd;
    };
    const Case cases[] = {
        {"horizontal line", wideLine, 2, true, false, 0.0f, false},
        {"vertical line", [](Gray& g) { box(g, 50, 0, 69, 119, 255); }, 2, false, true, 0.0f,
         false},
        {"a crossing sets both flags",
         [](Gray& g) {
             box(g, 0, 56, 119, 63, 255);
             box(g, 56, 0, 63, 119, 255);
         },
         0, true, true, 0.0f, false},
        {"oblique line below-right of the centre: the direction of its nearest point",
         [](Gray& g) {
             // The middle stroke follows x + y = 159 and passes the centre (60, 60) near (79.5,
             // 79.5). With y growing downwards, the direction to that point is +45 degrees,
             // although the line itself runs the other way.
             for (int d = -3; d <= 3; ++d) line(g, 40 + d, 119, 119, 40 + d, 255);
         },
         2, false, false, 45.0f, false},
        {"oblique line above-right: a negative angle",
         [](Gray& g) {
             for (int d = -3; d <= 3; ++d) line(g, 40 + d, 0, 119, 79 + d, 255);
         },
         2, false, false, -45.0f, false},
        {"a line ending at the centre: its skeleton does not reach past the point",
         [](Gray& g) { box(g, 0, 56, 60, 63, 255); }, 2, false, false, kAnyAngle, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Call c;
        c.featureClass = k.featureClass;
        k.cad(c.cad);
        // Identical planes leave no difference to report, so the stages pass the candidate on and
        // the CAD geometry can be examined alone.
        c.image = c.cad;
        std::vector<int16_t> stack;
        const tarvik::FirstClassifierRun run = handOver(c, stack);
        EXPECT_EQ(run.horizontal, k.horizontal);
        EXPECT_EQ(run.vertical, k.vertical);
        if (k.angle != kAnyAngle) {
            // The tolerance absorbs a skeleton point one pixel off the diagonal: an offset of (20,
            // 19) from the centre gives 43.5 degrees instead of 45.
            EXPECT_NEAR(run.angle, k.angle, 3.0f);
        }
        EXPECT_LE(std::fabs(run.angle), 90.0f);
        EXPECT_EQ(run.cadLineEnd, k.lineEnd);
        EXPECT_EQ(run.pendingCode, 0);
        EXPECT_EQ(run.voidMarker, 0.0f);
        // stageRun() starts the score at 0, so this shows that none of the three stages left a
        // score behind.
        EXPECT_EQ(c.score, 0.0f);
    }
}

TEST(FirstClassifierHoles, CadWidthAndClampedPoint) {
    Call c;
    c.featureClass = 2;
    wideLine(c.cad);
    c.image = c.cad;
    std::vector<int16_t> stack;
    tarvik::FirstClassifierRun run = handOver(c, stack);
    EXPECT_EQ(run.wCad, 20);
    // For a horizontal line the nearest skeleton point lies straight above or below the centre,
    // hence the centre column.
    EXPECT_EQ(run.sx, 60);

    // A stroke along the left edge: its skeleton point lies at column 1 or 2
    // and is clamped to 3; its direction from the centre is then taken.
    Call edge;
    box(edge.cad, 0, 0, 3, 119, 255);
    edge.image = edge.cad;
    // Replaces the first state, whose checks are finished, so the same stack buffer can be used
    // again. The new state points into edge.
    run = handOver(edge, stack);
    EXPECT_EQ(run.sx, 3);
    EXPECT_FALSE(run.horizontal);
    EXPECT_TRUE(run.vertical);
}

// Extra material connected to the centre, on inner-area corners and lines
// where the CAD is empty; the bands are 5 columns and 7 rows.
TEST(FirstClassifierHoles, BorderFlags) {
    using Flags = tarvik::InnerBorderFlags;
    struct Case {
        const char* name;
        std::function<void(Call&)> draw;
        // Filled by position: the first value is the top-left corner, the fifth the top line and
        // the seventh the left line, so the order of the members matters here.
        Flags expected;
    };
    // Matched material in rows 95 to 105 gives the CAD something to hold without adding a
    // difference. It stays clear of the centre and of the inner area's border lines.
    const auto cadBelow = [](Call& c) {
        box(c.cad, 40, 95, 80, 105, 255);
        box(c.image, 40, 95, 80, 105, 255);
    };
    const Case cases[] = {
        {"nothing extra", cadBelow, Flags{}},
        {"a blob from the centre to the top-left corner",
         [&](Call& c) {
             cadBelow(c);
             // With these bands the inner area spans columns 5 to 114 and rows 7 to 112. The blob
             // starts exactly on its corner (5, 7) and reaches past the centre, so the corner and
             // both lines meeting there are set.
             box(c.image, 5, 7, 61, 61, 255);
         },
         Flags{true, false, false, false, true, false, true, false}},
        {"a column from the centre to the top line, away from the corners",
         [&](Call& c) {
             cadBelow(c);
             box(c.image, 55, 7, 65, 61, 255);
         },
         Flags{false, false, false, false, true, false, false, false}},
        {"the part of the band outside the inner area does not count",
         [&](Call& c) {
             cadBelow(c);
             // Starting at row 8 instead of 7 leaves the blob one row short of the top line.
             box(c.image, 55, 8, 65, 61, 255);
         },
         Flags{}},
        {"extra material that is not connected to the centre does not count",
         [&](Call& c) {
             cadBelow(c);
             // The upper piece reaches the top line and the lower one holds the centre, but rows
             // 41 to 49 between them are empty.
             box(c.image, 55, 7, 65, 40, 255);
             box(c.image, 55, 50, 65, 61, 255);
         },
         Flags{}},
        {"CAD material anywhere on the line clears its flag, not the corner's",
         [&](Call& c) {
             cadBelow(c);
             box(c.image, 5, 7, 61, 61, 255);
             // This block lies on row 7, far from the blob, and is drawn in both planes so that it
             // adds no difference. It clears the top flag, while the corner (5, 7) and the left
             // column have no CAD material and keep theirs.
             box(c.cad, 100, 7, 110, 9, 255);
             box(c.image, 100, 7, 110, 9, 255);
         },
         Flags{true, false, false, false, false, false, true, false}},
        {"the right and bottom lines and the bottom-right corner",
         [&](Call& c) { box(c.image, 59, 59, 114, 112, 255); },
         Flags{false, false, false, true, false, true, false, true}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Call c;
        // The bands must be set before handOver(), which copies them into the state the stages
        // read.
        c.bandX = 5;
        c.bandY = 7;
        k.draw(c);
        std::vector<int16_t> stack;
        const tarvik::FirstClassifierRun run = handOver(c, stack);
        const Flags& f = run.border;
        const Flags& e = k.expected;
        EXPECT_EQ(f.topLeft, e.topLeft);
        EXPECT_EQ(f.topRight, e.topRight);
        EXPECT_EQ(f.bottomLeft, e.bottomLeft);
        EXPECT_EQ(f.bottomRight, e.bottomRight);
        EXPECT_EQ(f.top, e.top);
        EXPECT_EQ(f.bottom, e.bottom);
        EXPECT_EQ(f.left, e.left);
        EXPECT_EQ(f.right, e.right);
    }
}

}  // namespace
