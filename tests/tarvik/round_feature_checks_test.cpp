/*
 * Checks the round-pad, skeleton-arc, arc-window and ring-hole checks on small drawn planes. The
 * tests are tables whose cases mostly hold functions that draw a CAD plane and an image plane; the
 * loop draws them on fresh planes, runs one check and compares the result. Outputs are preset to
 * values such as -7 that no real result takes, which shows whether a check wrote them. Many cases
 * come in pairs just on either side of a limit, so a changed drawing radius or angle can move a
 * case across the limit it is meant to test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "inspection/inspect/checks/arc_windows.h"
#include "inspection/inspect/checks/ring_hole_check.h"
#include "inspection/inspect/checks/round_pad_check.h"
#include "inspection/inspect/checks/skeleton_arcs.h"
#include "region_sketch.h"

namespace {

using region_sketch::box;
using region_sketch::disc;
using region_sketch::Gray;
using region_sketch::line;
using region_sketch::plane;
using Draw = std::function<void(Gray&)>;
using enum tarvik::InspectParam;

// Window side in pixels. checkRoundPad, analyseSkeletonArcs and checkRingHole are given no size,
// so their planes must have the side they work with; (60, 60) is used as the centre.
constexpr int kN = 120;

// Material within `reach` of (cx, cy) whose direction lies between a0 and a1
// degrees (screen angles: +x towards +y).
void wedge(Gray& g, int cx, int cy, double a0, double a1, double reach) {
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            // atan2 returns angles up to and including +180 but gives the row straight left of the
            // centre as +180, not -180. A range from -180 therefore leaves that row out, and no
            // range can run across the left direction.
            const double a = std::atan2(y - cy, x - cx) * 180.0 / 3.141592653589793;
            if (a >= a0 && a <= a1 && std::hypot(x - cx, y - cy) <= reach) g.at(x, y) = 255;
        }
}

// A closed octagonal outline of value v whose pixels have exactly two set
// 8-neighbours: straight sides at +-r, 45-degree corners from +-a.
void octagon(Gray& g, int cx, int cy, int r, int a, uint8_t v) {
    // The corners are listed in order round the outline. Neighbouring corners such as (cx + a, cy
    // - r) and (cx + r, cy - a) differ by r - a in both axes, which makes the joining line run at
    // exactly 45 degrees.
    const int p[8][2] = {{cx - a, cy - r}, {cx + a, cy - r}, {cx + r, cy - a}, {cx + r, cy + a},
                         {cx + a, cy + r}, {cx - a, cy + r}, {cx - r, cy + a}, {cx - r, cy - a}};
    // The index wraps at 8, so the last side returns to the first corner and closes the outline.
    for (int i = 0; i < 8; ++i) line(g, p[i][0], p[i][1], p[(i + 1) % 8][0], p[(i + 1) % 8][1], v);
}

TEST(CheckRoundPad, CaseTable) {
    const Draw pad = [](Gray& g) { disc(g, 60, 60, 20, 255); };
    struct Case {
        const char* name;
        Draw cad, image;
        bool result;
        float cadRadius, imageRadius;  // imageRadius 0: image outputs not written
    };
    const Case cases[] = {
        {"round pad in both windows", pad, [](Gray& g) { disc(g, 60, 60, 23, 255); }, true, 20, 23},
        {"a drilled hole and an enclosed void are filled before the image scan", pad,
         [](Gray& g) {
             // Draws material out to 23, a ring-shaped void from 10 to 13 and a hole of radius 4.
             // The expected radius of 23 holds only if the edges at 4, 10 and 13 are gone before
             // the rays look for an edge.
             disc(g, 60, 60, 23, 255);
             disc(g, 60, 60, 13, 0);
             disc(g, 60, 60, 10, 255);
             disc(g, 60, 60, 4, 0);
         },
         true, 20, 23},
        {"image material of value 128 (the fill's mark) stays material", pad,
         [](Gray& g) { disc(g, 60, 60, 17, 128); }, true, 20, 17},
        {"no image pad: CAD outputs only", pad, [](Gray&) {}, true, 20, 0},
        {"4 of 20 rays in material to the border: 16 valid points",
         [&](Gray& g) {
             // Twenty rays are 18 degrees apart, so a wedge of 72 degrees blocks 4 of them. Its
             // reach of 90 exceeds the 84.9 pixels to the farthest corner, so a blocked ray meets
             // no edge before the border.
             pad(g);
             wedge(g, 60, 60, -36, 36, 90);
         },
         [](Gray& g) { disc(g, 60, 60, 20, 255); }, true, 20, 20},
        {"5 rays in material: 15 valid points",
         [&](Gray& g) {
             // The wedge is 18 degrees wider, which blocks one more ray and drops the count from
             // 16 to 15, too few for a circle.
             pad(g);
             wedge(g, 60, 60, -36, 54, 90);
         },
         [](Gray& g) { disc(g, 60, 60, 20, 255); }, false, 0, 0},
        {"an elongated pad leaves a residual of 1 or more",
         [](Gray& g) {
             // An ellipse with half axes 12 and 26, the roots of 144 and 676. The divisors are
             // doubles because integer division would cut the fractions off and change the shape.
             for (int y = 0; y < kN; ++y)
                 for (int x = 0; x < kN; ++x)
                     if ((x - 60) * (x - 60) / 144.0 + (y - 60) * (y - 60) / 676.0 <= 1.0)
                         g.at(x, y) = 255;
         },
         pad, false, 0, 0},
        {"empty CAD window", [](Gray&) {}, pad, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gray cad = plane(kN), image = plane(kN);
        c.cad(cad);
        c.image(image);
        // The outputs start at -7, which is neither a radius nor a centre near 60, so an untouched
        // output can be told from a written one.
        int cadCentre[2] = {-7, -7}, imgCentre[2] = {-7, -7};
        float cadRadius = -7.0f, imgRadius = -7.0f;
        std::vector<float> points(40, 0.0f);
        const bool found = tarvik::checkRoundPad(cad.data(), image.data(), 20, cadCentre, imgCentre,
                                                 &cadRadius, &imgRadius, points.data(), 60, 60);
        ASSERT_EQ(found, c.result);
        // A failed check must leave the CAD outputs alone, so a caller may keep older values in
        // them.
        if (!found) {
            EXPECT_EQ(cadCentre[0], -7);
            EXPECT_EQ(cadRadius, -7.0f);
            continue;
        }
        // Discs are drawn on whole pixels, so the measured radius can differ from the drawn one by
        // part of a pixel. The limit of 0.8 is still well below the 3 pixels between pad and image
        // in the first case.
        EXPECT_NEAR(cadRadius, c.cadRadius, 0.8f);
        EXPECT_NEAR(cadCentre[0], 60, 1);
        EXPECT_NEAR(cadCentre[1], 60, 1);
        // Finding the CAD pad decides the return value. A missing image pad still returns true,
        // and its radius and centre then stay unwritten, so callers have to be ready for that.
        if (c.imageRadius == 0.0f) {
            EXPECT_EQ(imgRadius, -7.0f);
            EXPECT_EQ(imgCentre[0], -7);
            EXPECT_EQ(imgCentre[1], -7);
        } else {
            EXPECT_NEAR(imgRadius, c.imageRadius, 0.8f);
            EXPECT_NEAR(imgCentre[0], 60, 1);
            EXPECT_NEAR(imgCentre[1], 60, 1);
        }
    }
}

TEST(AnalyseSkeletonArcs, CaseTable) {
    // Octagon r 15 / a 6 around (60, 60); its upper right corner runs from
    // (66, 45) to (75, 54), and a spur leaves it at (70, 49).
    const Draw ring = [](Gray& g) { octagon(g, 60, 60, 15, 6, 4); };
    // The spur starts at (71, 48), which touches the ring only at (70, 49). That pixel alone gains
    // a third neighbour, so the junction has one exact position.
    const Draw spur = [](Gray& g) { line(g, 71, 48, 75, 44, 4); };
    // The hole of radius 9 covers about 254 pixels, well above the 100 that the analysis asks for.
    const Draw holed = [](Gray& g) {
        disc(g, 60, 60, 22, 255);
        disc(g, 60, 60, 9, 0);
    };
    struct Case {
        const char* name;
        Draw skeleton, window;
        int result;
        int junctionX, junctionY;  // -1: none expected
    };
    // The result is 2 for a closed ring and 1 for a ring with a junction; 0 means neither.
    // Skeleton values are half-widths: the rings are drawn with 4, and a single pixel at (60, 45),
    // in the middle of the top side, is raised to set the ratio of thickest to thinnest.
    const Case cases[] = {
        {"closed ring of constant half-width around a round hole", ring, holed, 2, -1, -1},
        {"closed ring, thickest twice the thinnest",
         [&](Gray& g) {
             ring(g);
             g.at(60, 45) = 8;
         },
         holed, 0, -1, -1},
        {"ring with a spur, thickest twice the thinnest",
         [&](Gray& g) {
             // The same ratio of 8 / 4 = 2 that rejects a plain closed ring is accepted once there
             // is a junction.
             ring(g);
             spur(g);
             g.at(60, 45) = 8;
         },
         holed, 1, 70, 49},
        {"ring with a spur, thickest three times the thinnest",
         [&](Gray& g) {
             // The ratio is now 12 / 4 = 3 and the result is 0, yet the junction is still
             // reported. A filled-in junction is therefore no sign of success.
             ring(g);
             spur(g);
             g.at(60, 45) = 12;
         },
         holed, 0, 70, 49},
        {"ring cut open: two end points",
         [&](Gray& g) {
             // Removing one pixel leaves its two neighbours with one neighbour each, so they
             // become end points and the outline is no longer closed.
             ring(g);
             g.at(60, 45) = 0;
         },
         holed, 0, -1, -1},
        {"hole of at most 100 pixels", ring,
         [](Gray& g) {
             // A hole of radius 5 covers about 79 pixels, below the limit of 100.
             disc(g, 60, 60, 22, 255);
             disc(g, 60, 60, 5, 0);
         },
         0, -1, -1},
        {"no background in the centre 7x7", ring, [](Gray& g) { disc(g, 60, 60, 22, 255); }, 0, -1,
         -1},
        {"isolated skeleton pixels only",
         [](Gray& g) {
             g.at(30, 30) = 4;
             g.at(90, 90) = 4;
         },
         holed, 0, -1, -1},
    };
    // Room for two entries for each pixel of the window. It is shared by the cases without being
    // cleared, so a call has to work whatever the previous one left in it.
    std::vector<int16_t> stack(2 * kN * kN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gray skeleton = plane(kN), window = plane(kN);
        c.skeleton(skeleton);
        c.window(window);
        int junction[2] = {-1, -1}, holeX = -7, holeY = -7;
        const int kind = tarvik::analyseSkeletonArcs(stack.data(), skeleton.data(), window.data(),
                                                     junction, &holeX, &holeY);
        EXPECT_EQ(kind, c.result);
        EXPECT_EQ(junction[0], c.junctionX);
        EXPECT_EQ(junction[1], c.junctionY);
        if (kind == 0) {
            EXPECT_EQ(holeX, -7);
            continue;
        }
        EXPECT_NEAR(holeX, 60, 1);
        EXPECT_NEAR(holeY, 60, 1);
        // The analysis changes the window it is given: the hole pixels end as 10 and not as 0.
        // Code that uses the window afterwards has to allow for this.
        EXPECT_EQ(window.at(60, 60), 10);  // the hole is left filled
    }
}

TEST(MatchArcWindows, CaseTable) {
    // A ring of radius 38 to 44 round (60, 22) passes through the window
    // centre; the image's free space is the ring's interior.
    const Draw arc = [](Gray& g) {
        // The free disc in the image has the same centre and radius as the inside of this ring, so
        // the middle of the gap is also the centre of the arc.
        disc(g, 60, 22, 44, 255);
        disc(g, 60, 22, 38, 0);
    };
    const Draw interiorFree = [](Gray& g) {
        box(g, 0, 0, kN - 1, kN - 1, 255);
        disc(g, 60, 22, 38, 0);
    };
    struct Case {
        const char* name;
        Draw cad, image;
        bool result;
        bool deviationUntouched;  // still 999 at the end
        // Defaults suit the 120 window. The radius expected is that of the ring's inner edge, 38,
        // and not its middle or its outer 44.
        int n = kN, span = 90;
        float arcX = 60, arcY = 22, arcR = 38;
    };
    const Case cases[] = {
        {"an arc round a wide gap", arc, interiorFree, true, false},
        {"an arc round a wide gap on a 228 window, 120-degree sectors",
         [](Gray& g) {
             // The larger window has its centre at 114, half of 228, and the circle expected is
             // again the inner edge: (114, 40) with radius 74.
             disc(g, 114, 40, 82, 255);
             disc(g, 114, 40, 74, 0);
         },
         [](Gray& g) {
             box(g, 0, 0, 227, 227, 255);
             disc(g, 114, 40, 74, 0);
         },
         true, false, 228, 120, 114, 40, 74},
        {"a gap centre on CAD material is no arc's centre",
         [&](Gray& g) {
             // The added box covers columns 50 to 70 and rows 22 to 40, which includes the gap's
             // centre (60, 22).
             arc(g);
             box(g, 50, 22, 70, 40, 255);
         },
         interiorFree, false, false},
        {"a straight line is no arc", [](Gray& g) { box(g, 0, 57, kN - 1, 63, 255); }, interiorFree,
         false, false},
        {"an arc of radius below 30",
         [](Gray& g) {
             // Both edges of this ring, 22 and 28, lie below 30, so the case fails whichever edge
             // is measured.
             disc(g, 60, 35, 28, 255);
             disc(g, 60, 35, 22, 0);
         },
         [](Gray& g) {
             box(g, 0, 0, kN - 1, kN - 1, 255);
             disc(g, 60, 35, 22, 0);
         },
         false, false},
        {"no free space", arc, [](Gray& g) { box(g, 0, 0, kN - 1, kN - 1, 255); }, false, true},
        {"free space of half-width below 5", arc,
         [](Gray& g) {
             // The free strip spans rows 20 to 25, only 6 rows, so its half-width is about 3.
             box(g, 0, 0, kN - 1, kN - 1, 255);
             box(g, 10, 20, 110, 25, 0);
         },
         false, true},
        {"a gap centred on the window centre gives no direction", arc,
         [](Gray& g) {
             // Here the gap's centre and the window's centre are the same point, so the line
             // between them has no length and gives no direction to search in.
             box(g, 0, 0, kN - 1, kN - 1, 255);
             disc(g, 60, 60, 20, 0);
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The work plane starts full of 77, so the check must not depend on receiving a cleared
        // one.
        Gray cad = plane(c.n), image = plane(c.n), work = plane(c.n, 77);
        c.cad(cad);
        c.image(image);
        // The deviation starts at 5 so that a 999 afterwards must have been written by the call
        // itself. It marks the cases that stopped before a circle could be compared.
        float deviation = 5.0f, circle[3] = {-7.0f, -7.0f, -7.0f};
        const bool arcFound = tarvik::matchArcWindows(work.data(), cad.data(), image.data(), c.n,
                                                      c.span, 0.5f, &deviation, circle);
        EXPECT_EQ(arcFound, c.result);
        if (c.deviationUntouched) {
            EXPECT_EQ(deviation, 999.0f);
            EXPECT_EQ(circle[2], -7.0f);
        }
        if (arcFound) {
            EXPECT_LT(deviation, 0.5f);
            EXPECT_NEAR(circle[0], c.arcX, 1.0f);
            EXPECT_NEAR(circle[1], c.arcY, 1.0f);
            EXPECT_NEAR(circle[2], c.arcR, 1.0f);
        }
    }
}

TEST(RingHoleRadiusCode, CaseTable) {
    struct Case {
        float rCad, diff, largerRatio, smallerRatio, largerPixels, smallerPixels;
        int code;
        float score;  // -7: not written
    };
    // The ratio is |diff| / rCad and is tried before the pixel limit. The first row exceeds both
    // limits, 0.3 above 0.2 and 3 above 0, and gets the ratio's code 1401. The score has the unit
    // of the test that decided: 0.3 for a ratio, 3 for pixels.
    const Case cases[] = {
        {10, 3, 0.2f, 0, 0, 0, 1401, 0.3f},       // ratio 0.3 above 0.2
        {10, 0.005f, 0, 0, 0, 0, 0, -7},          // |diff| within 0.01
        {10, -0.01f, 0, 0, 0, 0, 0, -7},          // 0.01 itself counts as no change
        {10, 3, 0.5f, 0, 2, 0, 1403, 3},          // ratio below its limit, pixels above
        {10, 3, 0.5f, 0, 3, 0, 0, -7},            // 3 is not above 3
        {10, -3, 0, 0.2f, 0, 0, 1402, 0.3f},      // smaller by ratio
        {10, -3, 0, 0.5f, 0, 2, 1404, 3},         // smaller by pixels
        {10, -3, 0.0f, 0.5f, 0.0f, 5.0f, 0, -7},  // larger-hole limits do not apply
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "diff " << c.diff);
        tarvik::InspectParams p;
        p[kRingHoleLargerRatio] = c.largerRatio;
        p[kRingHoleSmallerRatio] = c.smallerRatio;
        p[kRingHoleLargerPixels] = c.largerPixels;
        p[kRingHoleSmallerPixels] = c.smallerPixels;
        float score = -7.0f;
        EXPECT_EQ(tarvik::ringHoleRadiusCode(c.rCad, c.diff, p, &score), c.code);
        EXPECT_FLOAT_EQ(score, c.score);
    }
}

TEST(CheckRingHole, CaseTable) {
    // Candidate at CAD (500, 400); the hole list's frame is offset by (100, 200).
    const int originX = 100, originY = 200, cadX = 500, cadY = 400;
    // Hole records are in the list's own frame, so the origin is added: the candidate (500, 400)
    // is listed as (600, 600). An offset of dx = 30 then falls at column 90 of the window, because
    // the candidate sits at its centre.
    const auto at = [&](int kind, int dx, int dy) {
        return HoleRecord{kind, cadX + originX + dx, cadY + originY + dy, 10};
    };
    const auto ring = [](int hole) {
        return [hole](Gray& g) {
            disc(g, 60, 60, 25, 255);
            disc(g, 60, 60, hole, 0);
        };
    };
    // Two rings 30 px either side of the candidate; only the right one's
    // hole grew in the image.
    const auto pair = [](int rightHole) {
        // The left hole keeps a radius of 8 in both planes. Which of the two was measured can
        // therefore be read from the code: 0 for the left one, 1401 for the right one.
        return [rightHole](Gray& g) {
            disc(g, 30, 60, 18, 255);
            disc(g, 30, 60, 8, 0);
            disc(g, 90, 60, 18, 255);
            disc(g, 90, 60, rightHole, 0);
        };
    };
    struct Case {
        const char* name;
        std::vector<HoleRecord> holes;
        Draw cad, image;
        int code;
        float score = 0.3f;  // ratio (13 - 10) / 10
    };
    // Not a possible score, since scores here are sizes of a change. It selects the looser
    // comparison at the end of the loop, because a circle fitted to a third of an edge does not
    // give an exact radius.
    constexpr float kRatioOnly = -1.0f;  // a partial CAD circle: only above kRingHoleLargerRatio
    // Kind 12 is the one that gets measured; holes of kind 11 are passed over even at the
    // candidate itself. On distance, (80, 0) and (48, 64) both have a squared length of 6400, as
    // 2304 + 4096 = 6400, and both give 0.
    const Case cases[] = {
        {"image hole 3 px larger than the CAD's 10", {at(12, 0, 0)}, ring(10), ring(13), 1401},
        {"the nearest ring hole is measured; other kinds are not",
         {at(12, 30, 0), at(11, 0, 0), at(12, 1, -1)},
         ring(10),
         ring(13),
         1401},
        {"of two equally near holes the first listed is measured",
         {at(12, -30, 0), at(12, 30, 0)},
         pair(8),
         pair(11),
         0},
        {"the same holes listed the other way round",
         {at(12, 30, 0), at(12, -30, 0)},
         pair(8),
         pair(11),
         1401,
         3.0f / 8.0f},
        // Rays sit 7.2 degrees apart from -176.4; a ring of material over
        // 16 or 17 of them leaves the other rays without an edge.
        {"the CAD hole edge seen by 16 of 50 rays",
         {at(12, 0, 0)},
         [](Gray& g) {
             // The wedge ends halfway between two rays so that rounding cannot move a ray across
             // its border: -176.4 + 15 * 7.2 = -68.4 is inside and the next ray, -61.2, is
             // outside. That makes 16 rays.
             wedge(g, 60, 60, -180, -64.8, 25);
             disc(g, 60, 60, 10, 0);
         },
         ring(13),
         0},
        {"the CAD hole edge seen by 17 of 50 rays",
         {at(12, 0, 0)},
         [](Gray& g) {
             // Ending at -57.6 takes in the ray at -61.2 as well, which makes 17, the smallest
             // number accepted here.
             wedge(g, 60, 60, -180, -57.6, 25);
             disc(g, 60, 60, 10, 0);
         },
         ring(13),
         1401,
         kRatioOnly},
        {"a hole 80 pixels away", {at(12, 80, 0)}, ring(10), ring(13), 0},
        {"a hole at a squared distance of 6400", {at(12, 48, 64)}, ring(10), ring(13), 0},
        {"only holes of another kind", {at(11, 0, 0)}, ring(10), ring(13), 0},
        {"no hole in the image",
         {at(12, 0, 0)},
         ring(10),
         [](Gray& g) { disc(g, 60, 60, 25, 255); },
         0},
        {"no holes listed", {}, ring(10), ring(13), 0},
    };
    tarvik::InspectParams p;
    // A pixel limit of 100 cannot be reached by holes of this size, so only the ratio can report a
    // flaw. The first case gives 3 / 10 = 0.3 against 0.2.
    p[kRingHoleLargerRatio] = 0.2f;
    p[kRingHoleSmallerRatio] = 0.2f;
    p[kRingHoleLargerPixels] = 100.0f;
    p[kRingHoleSmallerPixels] = 100.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gray cad = plane(kN), image = plane(kN);
        c.cad(cad);
        c.image(image);
        float score = -7.0f;
        const int code =
            tarvik::checkRingHole(cad.data(), image.data(), originX, originY, cadX, cadY,
                                  c.holes.data(), int(c.holes.size()), p, &score);
        EXPECT_EQ(code, c.code);
        // The score is written only together with a code, so with code 0 it must still be -7.
        if (code == 0)
            EXPECT_EQ(score, -7.0f);
        else if (c.score == kRatioOnly)
            EXPECT_GT(score, p[kRingHoleLargerRatio]);
        else
            EXPECT_NEAR(score, c.score, 0.05f);
    }
}

}  // namespace
