/*
 * Draws small skeleton pictures, runs one routine on each and compares the outcome with an answer
 * worked out by hand or by a plain search. Routines that edit in place are checked against a whole
 * expected buffer, made by copying the input and drawing the intended change over it, so a stray
 * write shows as well as a missing one. Routines that answer a query are checked on the value and,
 * where they report a position, on that too.
 */
#include "inspection/inspect/windows/skeleton_tools.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>

#include "region_sketch.h"

namespace {

using region_sketch::box;
using region_sketch::Gray;
using region_sketch::line;
using region_sketch::plane;

TEST(WeightObliqueEdges, CaseTable) {
    struct Case {
        const char* name;
        std::function<void(Gray&)> draw;
        std::function<void(Gray&)> expect;  // drawn over a copy of the input
    };
    // The sloping cases expect the old value times the cosine of the angle, rounded. For offset
    // (5, 2) that is 20 x 0.9285 = 18.57, hence 19; for (5, 1) the factor 0.9806 turns 50 into 49
    // but leaves 10 alone, since 9.8 rounds back up.
    const Case cases[] = {
        {"horizontal stroke unchanged", [](Gray& g) { line(g, 10, 60, 110, 60, 4); }, [](Gray&) {}},
        {"vertical stroke unchanged", [](Gray& g) { line(g, 30, 5, 30, 114, 9); }, [](Gray&) {}},
        {"45 degrees: 4 becomes round(0.7071 x 4) = 3",
         [](Gray& g) { line(g, 10, 10, 100, 100, 4); },
         [](Gray& g) { line(g, 10, 10, 100, 100, 3); }},
        {"offset (5, 1), 11.3 degrees: 10 stays 10", [](Gray& g) { line(g, 10, 60, 110, 80, 10); },
         [](Gray&) {}},
        {"offset (5, 1): 50 becomes 49", [](Gray& g) { line(g, 10, 60, 110, 80, 50); },
         [](Gray& g) { line(g, 10, 60, 110, 80, 49); }},
        {"offset (5, 2), 21.8 degrees: 20 becomes 19",
         [](Gray& g) { line(g, 10, 40, 110, 80, 20); },
         [](Gray& g) { line(g, 10, 40, 110, 80, 19); }},
        {"five outermost rows and columns keep their value; only the final pass changes them",
         [](Gray& g) {
             line(g, 0, 0, 119, 119, 4);
             g.at(0, 119) = 130;
             g.at(119, 1) = 127;
         },
         [](Gray& g) {
             // The diagonal stays 4 at positions 0 to 4 and 115 to 119 and becomes 3 between them.
             // Of the two extra border pixels, 130 becomes 2 and 127 survives, which puts the
             // limit of the final pass between those values.
             line(g, 5, 5, 114, 114, 3);
             g.at(0, 119) = 2;
         }},
        {"no set outline pixel: no direction, value kept",
         [](Gray& g) { box(g, 60, 60, 61, 61, 7); }, [](Gray&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gray g = plane(120);
        c.draw(g);
        Gray expected = g;
        c.expect(expected);
        tarvik::weightObliqueEdges(g.data(), 120, 120, 120);
        EXPECT_EQ(g.pixels, expected.pixels);
    }
}

TEST(WeightObliqueEdges, LeavesBytesPastTheLastRowAlone) {
    // A 120-wide window inside a larger buffer: only stride x height bytes change.
    Gray g(120, 128, 121);
    line(g, 10, 10, 100, 100, 4);
    // Like the 130 in the table above, 200 is over 127, so a final pass that ran one row too far
    // would change it.
    g.at(0, 120) = 200;  // the row after the image
    tarvik::weightObliqueEdges(g.data(), 120, 128, 120);
    EXPECT_EQ(g.at(50, 50), 3);
    EXPECT_EQ(g.at(0, 120), 200);
}

struct Nearest {
    float value;
    int x, y;
    // Compares the float exactly, so an expected value has to be divided in double and then
    // narrowed, as the reference search does.
    bool operator==(const Nearest&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Nearest& n) {
    return os << n.value << " at (" << n.x << ", " << n.y << ")";
}

Nearest nearest(const Gray& g, int x, int y) {
    // Starts at (0, 0), so the (-1, -1) expected for an empty image must be written by the call.
    // Just one size is passed, so g has to be square.
    Nearest n{};
    n.value = tarvik::nearestHalfWidth(g.data(), g.width, x, y, &n.x, &n.y);
    return n;
}

TEST(NearestHalfWidth, CaseTable) {
    Gray lineOf3 = plane(120);
    line(lineOf3, 10, 50, 100, 50, 3);
    Gray rowZero = plane(120);
    line(rowZero, 10, 0, 100, 0, 7);
    line(rowZero, 10, 1, 100, 1, 9);
    Gray ties = plane(120);
    ties.at(45, 50) = 5;  // same distance from (50, 50) as the three below
    ties.at(55, 50) = 6;
    ties.at(50, 45) = 7;
    ties.at(50, 55) = 8;
    Gray sameColumn = plane(120);
    sameColumn.at(50, 55) = 8;
    sameColumn.at(50, 45) = 7;
    struct Case {
        const char* name;
        const Gray& g;
        int x, y;
        Nearest expected;
    };
    // Away from the border the value is the sum of the set pixels in the 3x3 block over their
    // count plus 0.01. The end of a line has one set neighbour, hence 6 / 2.01. The last query
    // lies 2e9 rows away; the square, 4e18, fits 64 bits but not 32.
    const Case cases[] = {
        {"empty image", plane(120), 60, 60, {0.0f, -1, -1}},
        {"beside a line of 3: 9 / 3.01", lineOf3, 40, 55, {float(9.0 / 3.01), 40, 50}},
        {"on row 0: the pixel's own value", rowZero, 40, -3, {7.0f, 40, 0}},
        {"first column wins a tie", ties, 50, 50, {float(5.0 / 1.01), 45, 50}},
        {"then the first row", sameColumn, 50, 50, {float(7.0 / 1.01), 50, 45}},
        {"query far outside the image", lineOf3, -100000, 2000000000, {float(6.0 / 2.01), 10, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nearest(c.g, c.x, c.y), c.expected);
    }
}

// The plain search: every pixel, columns outer, strictly nearer replaces.
Nearest nearestByFullScan(const Gray& g, int qx, int qy) {
    int64_t best = -1;
    Nearest n{0.0f, -1, -1};
    for (int x = 0; x < g.width; ++x)
        for (int y = 0; y < g.height; ++y) {
            if (g.at(x, y) == 0) continue;
            const int64_t d2 = int64_t(x - qx) * (x - qx) + int64_t(y - qy) * (y - qy);
            // On a tie the earlier pixel stays, so the lower column wins and then the lower row,
            // as the tie cases above demand.
            if (best < 0 || d2 < best) best = d2, n.x = x, n.y = y;
        }
    if (best < 0) return n;
    const int n1 = g.width - 1;
    // A border pixel has no full 3x3 block and returns its own value; averaging here would read
    // outside the image. The limit comes from the width but serves rows too, so the image must be
    // square.
    if (n.x < 1 || n.y < 1 || n.x >= n1 || n.y >= n1) {
        n.value = g.at(n.x, n.y);
        return n;
    }
    float sum = 0;
    int count = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (uint8_t v = g.at(n.x + dx, n.y + dy)) sum += v, ++count;
    // Zero pixels are in neither sum nor count, and the found pixel is itself set, so count is at
    // least 1.
    n.value = float(double(sum) / (count + 0.01));
    return n;
}

TEST(NearestHalfWidth, MatchesTheFullScanOnRandomSkeletons) {
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        const int n = round % 2 ? 240 : 37;
        Gray g = plane(n);
        const int pixels = 1 + int(rng() % 12);
        // Values run from 1 to 254, so a drawn pixel is never background. Two draws may hit the
        // same place, leaving fewer set pixels than drawn but at least one.
        for (int i = 0; i < pixels; ++i) g.at(int(rng() % n), int(rng() % n)) = 1 + rng() % 254;
        const int qx = int(rng() % (n + 40)) - 20, qy = int(rng() % (n + 40)) - 20;
        SCOPED_TRACE(testing::Message() << "round " << round << " query " << qx << "," << qy);
        ASSERT_EQ(nearest(g, qx, qy), nearestByFullScan(g, qx, qy));
    }
}

struct Walk {
    int result, x, y;
    bool operator==(const Walk&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Walk& w) {
    return os << w.result << " at (" << w.x << ", " << w.y << ")";
}

TEST(WalkLineFrom, CaseTable) {
    // CAD skeleton along row 120; the image stroke beside it on row 122 holds
    // 6 with a thin stretch of 2 at columns 122 to 126.
    Gray cad = plane(240);
    line(cad, 60, 120, 180, 120, 1);
    Gray img = plane(240);
    line(img, 60, 122, 180, 122, 6);
    line(img, 122, 122, 126, 122, 2);
    struct Case {
        const char* name;
        int x, y, reach;
        Walk expected;
    };
    // The expected results agree with the 3x3 mean above cut to a whole number: 18 / 3.01 = 5.98
    // gives 5. Columns 123 to 125 see 2s alone, 6 / 3.01 = 1.99, and give 1, while column 122
    // still touches a 6 and gives 3. From column -5 a reach of 70 gets to column 65, past the
    // skeleton's start at 60.
    const Case cases[] = {
        {"negative reach: -1, position kept", 120, 120, -1, {-1, 120, 120}},
        {"reach 0 on the CAD skeleton: only the start", 120, 120, 0, {5, 120, 122}},
        {"reach 0 beside it: -1, position kept", 120, 119, 0, {-1, 120, 119}},
        {"reach 5 finds the thin stretch, the first of its equal points",
         120,
         120,
         5,
         {1, 123, 122}},
        {"start outside the plane, CAD out of reach", 400, -50, 20, {-1, 400, -50}},
        {"start outside the plane, CAD in reach", -5, 120, 70, {5, 60, 122}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walk w{0, c.x, c.y};
        w.result = tarvik::walkLineFrom(cad.data(), img.data(), &w.x, &w.y, c.reach);
        EXPECT_EQ(w, c.expected);
    }
}

TEST(PruneCentreSpurs, TStemNearestTheCentreIsErasedUpToTheJunction) {
    Gray g = plane(240);
    line(g, 80, 100, 160, 100, 5);   // bar, ends 44.7 px from the centre
    line(g, 120, 101, 120, 110, 5);  // stem, end 10 px from the centre
    Gray expected = g;
    box(expected, 120, 102, 120, 110, 0);  // (120, 101) touches three bar pixels
    // Goes in as 0 and comes back as 2: both bar ends lie more than 30 px from the centre and
    // remain.
    int endCount = 0;
    tarvik::pruneCentreSpurs(g.data(), &endCount);
    EXPECT_EQ(g.pixels, expected.pixels);
    EXPECT_EQ(endCount, 2);
}

TEST(PruneCentreSpurs, CaseTable) {
    struct Case {
        const char* name;
        std::function<void(Gray&)> draw;
        int endCount;
        std::function<void(Gray&)> erase;  // applied to a copy of the input
        int endCountAfter;
    };
    const auto twoStems = [](Gray& g) {
        line(g, 60, 120, 180, 120, 5);
        line(g, 110, 121, 110, 130, 5);  // end 14.1 px from the centre
        line(g, 135, 121, 135, 140, 5);  // end 25 px from the centre
    };
    // The count is read as well as written: the same picture loses both stems when 2 goes in and
    // nothing when 4 does. A leftover pixel at (200, 120) gives 1, but the one at (120, 239), in
    // the last row, gives 0.
    const Case cases[] = {
        {"nearest end 31 px away: nothing", [](Gray& g) { line(g, 151, 120, 200, 120, 5); }, 0,
         [](Gray&) {}, 0},
        {"nearest end 30 px away: erased, and the isolated end stays",
         [](Gray& g) { line(g, 150, 120, 200, 120, 5); }, 0,
         [](Gray& g) { line(g, 150, 120, 199, 120, 0); }, 1},
        {"end count 2: spurs go, nearest first, until two ends remain", twoStems, 2,
         [](Gray& g) {
             line(g, 110, 122, 110, 130, 0);
             line(g, 135, 122, 135, 140, 0);
         },
         2},
        {"end count 4 with four ends: nothing", twoStems, 4, [](Gray&) {}, 4},
        {"the walk stops before the plane's border",
         [](Gray& g) { line(g, 120, 125, 120, 239, 5); }, 0,
         [](Gray& g) { line(g, 120, 125, 120, 238, 0); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gray g = plane(240);
        c.draw(g);
        Gray expected = g;
        c.erase(expected);
        int endCount = c.endCount;
        tarvik::pruneCentreSpurs(g.data(), &endCount);
        EXPECT_EQ(g.pixels, expected.pixels);
        EXPECT_EQ(endCount, c.endCountAfter);
    }
}

TEST(IsSkeletonBentNear, CaseTable) {
    struct Case {
        const char* name;
        std::function<void(Gray&)> draw;
        int x, y;
        bool bent;
    };
    // Fewer than five set pixels are expected to count as bent whatever their shape: the row of
    // four is perfectly straight, and one more pixel turns the answer.
    const Case cases[] = {
        {"straight horizontal line", [](Gray& g) { line(g, 20, 60, 100, 60, 3); }, 60, 60, false},
        {"straight vertical line (fitted on swapped axes)",
         [](Gray& g) { line(g, 60, 20, 60, 100, 3); }, 60, 60, false},
        {"45-degree line", [](Gray& g) { line(g, 20, 20, 100, 100, 3); }, 60, 60, false},
        {"steep line, slope 5", [](Gray& g) { line(g, 50, 10, 70, 110, 3); }, 60, 60, false},
        {"L with its corner at the point",
         [](Gray& g) {
             line(g, 60, 60, 90, 60, 3);
             line(g, 60, 60, 60, 90, 3);
         },
         60, 60, true},
        {"4 set pixels", [](Gray& g) { line(g, 58, 60, 61, 60, 3); }, 60, 60, true},
        {"5 set pixels in a row", [](Gray& g) { line(g, 58, 60, 62, 60, 3); }, 60, 60, false},
        {"line at the image corner, square clipped", [](Gray& g) { line(g, 0, 2, 30, 2, 3); }, 0, 0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gray g = plane(120);
        c.draw(g);
        EXPECT_EQ(tarvik::isSkeletonBentNear(g.data(), 120, c.x, c.y), c.bent);
    }
}

}  // namespace
