/*
 * Checks the angle found for the line around a point by drawing set pixels in a 120x120 window and
 * asking at a chosen position. Each table row draws on a fresh window, and a small wrapper turns
 * the success flag and output argument into an optional. Expected angles are in degrees, positive
 * when rows grow with the columns.
 */
#include "inspection/inspect/line_width/angle.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "region_sketch.h"

namespace {

using region_sketch::box;
using region_sketch::Gray;
using region_sketch::line;
using region_sketch::plane;

std::optional<float> angleAt(const Gray& g, int x, int y) {
    // A value no angle can take, so a failed call that still writes its output is caught.
    float a = -1234.0f;
    if (!tarvik::lineAngleAt(g.data(), x, y, &a)) {
        EXPECT_EQ(a, -1234.0f) << "the angle is written only on success";
        return std::nullopt;
    }
    return a;
}

TEST(LineAngleAt, CaseTable) {
    struct Case {
        const char* name;
        std::function<void(Gray&)> draw;
        int x, y;
        std::optional<float> expected;  // none: false
    };
    const Case cases[] = {
        {"20 set pixels in the square: false", [](Gray& g) { line(g, 50, 50, 69, 69, 1); }, 60, 60,
         std::nullopt},
        {"21 set pixels: a line at 45 degrees", [](Gray& g) { line(g, 50, 50, 70, 70, 1); }, 60, 60,
         45.0f},
        {"rows growing with the columns: 45", [](Gray& g) { line(g, 10, 10, 110, 110, 1); }, 60, 60,
         45.0f},
        {"rows falling as the columns grow: -45", [](Gray& g) { line(g, 10, 110, 110, 10, 1); }, 60,
         60, -45.0f},
        {"horizontal: 0", [](Gray& g) { line(g, 0, 60, 119, 60, 1); }, 60, 60, 0.0f},
        {"vertical: the steep slope gives about 90", [](Gray& g) { line(g, 60, 0, 60, 119, 1); },
         60, 60, 90.0f},
        {"pixels outside the 41x41 square are not collected",
         [](Gray& g) { line(g, 39, 39, 81, 39, 1); }, 60, 60, std::nullopt},
        {"an L-shaped corner fits no line: false",
         [](Gray& g) {
             // The two arms hold 41 pixels together, above the 20 that are too few, so the refusal
             // comes from the poor fit and not from the count.
             line(g, 60, 40, 60, 60, 1);
             line(g, 60, 60, 80, 60, 1);
         },
         60, 60, std::nullopt},
        {"collection stops after 100 pixels, row by row: the blob below is never read",
         [](Gray& g) {
             // The square spans columns 40..80, so 100 pixels are rows 40 and 41 in full (82) and
             // the first 18 of row 42. Those 18 sit on the left, which tilts the fit slightly:
             // atan(-0.0183) is about -1.048 degrees.
             box(g, 40, 40, 80, 42, 1);  // 123 pixels; the 100 collected fit a slope of -0.0183
             box(g, 60, 60, 80, 80, 1);
         },
         60, 60, -1.0481f},
        {"square clipped at the window's corner", [](Gray& g) { line(g, 0, 0, 119, 119, 1); }, 0, 0,
         45.0f},
        {"square clipped at the far corner", [](Gray& g) { line(g, 0, 0, 119, 119, 1); }, 119, 119,
         45.0f},
        {"a point far outside the window: no pixels, false",
         [](Gray& g) { line(g, 0, 0, 119, 119, 1); }, -1000000, 2000000000, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gray g = plane(120);
        c.draw(g);
        const std::optional<float> a = angleAt(g, c.x, c.y);
        // An assertion, because the comparison below dereferences both optionals.
        ASSERT_EQ(a.has_value(), c.expected.has_value());
        if (a) {
            EXPECT_NEAR(*a, *c.expected, 1e-3f);
        }
    }
}

}  // namespace
