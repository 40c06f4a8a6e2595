/*
 * Checks the two measuring steps behind the width verdict: classing the direction of the line at a
 * point, and measuring widths and clearances across it. Lines are drawn into 120x120 windows
 * around the point (60, 60). The CAD drawing is made in codes and reduced to a black-and-white
 * window; the codes themselves are kept, because the class of a neighbouring line is looked up in
 * them. The last test separates window and CAD coordinates to show that this look-up follows the
 * window's placement.
 */
#include "inspection/inspect/line_width/measurement.h"

#include <gtest/gtest.h>

#include <functional>

#include "inspection/records.h"
#include "region_sketch.h"

namespace {

using region_sketch::box;
using region_sketch::Gray;
using region_sketch::line;
using region_sketch::plane;
using region_sketch::stroke;
using tarvik::LineDirection;
using tarvik::LineWidthMeasurements;

TEST(LineDirectionAt, CaseTable) {
    struct Case {
        const char* name;
        std::function<void(Gray&)> draw;
        LineDirection expected;
    };
    // The lines pass through or end at (60, 60). A rise of 20 rows over 60 columns moves one row
    // in three columns, which still counts as horizontal; the steep case mirrors it. A line
    // stopping at the point lacks one of its sides and so falls through to oblique.
    const Case cases[] = {
        {"horizontal", [](Gray& g) { line(g, 10, 60, 110, 60, 5); }, LineDirection::kHorizontal},
        {"one row off within 3 columns is still horizontal",
         [](Gray& g) { line(g, 30, 50, 90, 70, 5); }, LineDirection::kHorizontal},
        {"vertical", [](Gray& g) { line(g, 60, 10, 60, 110, 5); }, LineDirection::kVertical},
        {"one column off within 3 rows is still vertical",
         [](Gray& g) { line(g, 50, 30, 70, 90, 5); }, LineDirection::kVertical},
        {"45 degrees is oblique", [](Gray& g) { line(g, 10, 10, 110, 110, 5); },
         LineDirection::kOblique},
        {"a line end is oblique", [](Gray& g) { line(g, 10, 60, 60, 60, 5); },
         LineDirection::kOblique},
        {"a horizontal line end, then vertical",
         [](Gray& g) {
             // This line stops at the point, so the horizontal test fails although it lies in the
             // right row; the full-height line drawn next then passes the vertical one.
             line(g, 10, 60, 60, 60, 5);
             line(g, 60, 10, 60, 110, 5);
         },
         LineDirection::kVertical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gray g = plane(120);
        c.draw(g);
        EXPECT_EQ(tarvik::lineDirectionAt(g.data(), 60, 60), c.expected);
    }
}

// A CAD window drawn in codes (the CAD image itself, so window and CAD
// positions agree) and an image window, both measured from (60, 60).
struct Drawing {
    std::function<void(Gray& cadCodes)> cad;
    std::function<void(Gray& image)> image;
};

LineWidthMeasurements measure(const Drawing& d, LineDirection direction, float angle = 0.0f) {
    Gray codes = plane(120), image = plane(120);
    d.cad(codes);
    d.image(image);
    Gray cadWindow = plane(120);
    for (size_t i = 0; i < codes.pixels.size(); ++i) {
        const uint8_t v = codes.pixels[i];
        // Codes 0, 150 and 151 become background and the rest material. A 151 zone drawn in a gap
        // therefore leaves the measured clearance alone and affects just the class look-up.
        cadWindow.pixels[i] = v == 0 || v == 150 || v == 151 ? 0 : 255;
    }
    // The placement points into the codes image, which must stay alive until the measurement
    // returns. An origin of (0, 0) makes window and CAD positions the same.
    const tarvik::CadWindowPlacement placement{codes.data(), 120, 120, 120, 0, 0};
    const tarvik::MeasuredLine line{direction, angle, 60, 60, 60, 60};
    return tarvik::measureLineWidths(cadWindow.data(), image.data(), line, placement);
}

void expectNear(const LineWidthMeasurements& m, const LineWidthMeasurements& expected,
                float tolerance) {
    // All six values are compared, so a case that lists two widths also checks the clearances it
    // leaves out.
    EXPECT_NEAR(m.wCad, expected.wCad, tolerance);
    EXPECT_NEAR(m.wImg, expected.wImg, tolerance);
    EXPECT_NEAR(m.gapCadA, expected.gapCadA, tolerance);
    EXPECT_NEAR(m.gapCadB, expected.gapCadB, tolerance);
    EXPECT_NEAR(m.gapImgA, expected.gapImgA, tolerance);
    EXPECT_NEAR(m.gapImgB, expected.gapImgB, tolerance);
}

// Horizontal lines of rows 55..64 (10 wide): the CAD's with a neighbour
// line 12 pixels above, the image's wider or with its neighbour nearer.
void cadLine(Gray& g) { box(g, 0, 55, 119, 64, 170); }
// Rows 31..42 end twelve rows above the line that starts at row 55 (43..54 are free), which gives
// the clearance of 12.
void cadNeighbourAbove(Gray& g, uint8_t code) { box(g, 0, 31, 119, 42, code); }

TEST(MeasureLineWidths, WidthsAcrossStraightLines) {
    struct Case {
        const char* name;
        Drawing d;
        LineDirection direction;
        float angle;
        LineWidthMeasurements expected;
        float tolerance;
    };
    // Boxes include both end rows, so rows 54..66 are 13 wide and columns 57..63 are 7. The
    // oblique strokes get a tolerance of a whole pixel because their edges are stepped. In the
    // last case the image line runs on to the window's bottom border, so the second edge is
    // missing and the width is 0 rather than the distance to the border.
    const Case cases[] = {
        {"horizontal, 10 in the CAD and 13 in the image",
         {cadLine, [](Gray& g) { box(g, 0, 54, 119, 66, 255); }},
         LineDirection::kHorizontal,
         0.0f,
         {10, 13},
         1e-3f},
        {"vertical, 10 and 7",
         {[](Gray& g) { box(g, 55, 0, 64, 119, 170); },
          [](Gray& g) { box(g, 57, 0, 63, 119, 255); }},
         LineDirection::kVertical,
         0.0f,
         {10, 7},
         1e-3f},
        {"45 degrees, 10 and 13, measured along the perpendicular",
         {[](Gray& g) { stroke(g, 0, 0, 119, 119, 10, 170); },
          [](Gray& g) { stroke(g, 0, 0, 119, 119, 13, 255); }},
         LineDirection::kOblique,
         45.0f,
         {10, 13},
         1.0f},
        {"-45 degrees, 10 and 13",
         {[](Gray& g) { stroke(g, 0, 119, 119, 0, 10, 170); },
          [](Gray& g) { stroke(g, 0, 119, 119, 0, 13, 255); }},
         LineDirection::kOblique,
         -45.0f,
         {10, 13},
         1.0f},
        {"no line in the image: no image width",
         {cadLine, [](Gray&) {}},
         LineDirection::kHorizontal,
         0.0f,
         {10, 0},
         1e-3f},
        {"an image line ending beside the point: one edge only, no width",
         {cadLine, [](Gray& g) { box(g, 0, 55, 119, 119, 255); }},
         LineDirection::kHorizontal,
         0.0f,
         {10, 0},
         1e-3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(measure(c.d, c.direction, c.angle), c.expected, c.tolerance);
    }
}

TEST(MeasureLineWidths, ClearancesToNeighbourLines) {
    struct Case {
        const char* name;
        Drawing d;
        LineWidthMeasurements expected;
    };
    // The neighbour ends at row 46 and the line begins at row 55, so rows 47..54 leave 8.
    auto imageWithNeighbourAt8 = [](Gray& g) {
        box(g, 0, 55, 119, 64, 255);
        box(g, 0, 35, 119, 46, 255);
    };
    const Case cases[] = {
        {"a line 12 above in the CAD, 8 above in the image",
         {[](Gray& g) {
              cadLine(g);
              cadNeighbourAbove(g, 170);
          },
          imageWithNeighbourAt8},
         {10, 10, 12, 0, 8, 0}},
        {"the neighbour below (side B)",
         {[](Gray& g) {
              cadLine(g);
              // Below the line, rows 65..76 are free: 12.
              box(g, 0, 77, 119, 90, 170);
          },
          [](Gray& g) {
              box(g, 0, 55, 119, 64, 255);
              // Rows 65..71 are free here, so the image clearance on side B is 7.
              box(g, 0, 72, 119, 90, 255);
          }},
         {10, 10, 0, 12, 0, 7}},
        {"a pad as the CAD neighbour: neither clearance is measured",
         {[](Gray& g) {
              cadLine(g);
              // The neighbour's shape and distance are as before and its code alone differs. The
              // image clearance is expected to be 0 too, although the image has a neighbour at 8:
              // a side unmeasured in the CAD is not measured in the image.
              cadNeighbourAbove(g, 160);
          },
          imageWithNeighbourAt8},
         {10, 10, 0, 0, 0, 0}},
        {"a CAD neighbour near a 151 zone counts as round pad: not measured",
         {[](Gray& g) {
              cadLine(g);
              cadNeighbourAbove(g, 170);
              // These rows stay background in the window, so the free distance is still 12; what
              // changes is the class found near the neighbour's edge at row 42.
              box(g, 0, 45, 119, 46, 151);  // in the gap, within 10 of the edge
          },
          imageWithNeighbourAt8},
         {10, 10, 0, 0, 0, 0}},
        {"no neighbour in the image: the CAD clearance alone",
         {[](Gray& g) {
              cadLine(g);
              cadNeighbourAbove(g, 170);
          },
          [](Gray& g) { box(g, 0, 55, 119, 64, 255); }},
         {10, 10, 12, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(measure(c.d, LineDirection::kHorizontal), c.expected, 1e-3f);
    }
}

TEST(MeasureLineWidths, NeighbourClassIsLookedUpWhereTheWindowWasCut) {
    // The window shows CAD (200 + u, 300 + v); the CAD image holds the
    // neighbour's line code there, and a pad where the window's own
    // coordinates would point.
    Gray codes(600, 600, 600);
    // Rows 355..364 less the origin's 300 are the window's rows 55..64, and 331..342 are its rows
    // 31..42, so the hand-drawn window below agrees with this part of the CAD.
    box(codes, 200, 355, 319, 364, 170);
    box(codes, 200, 331, 319, 342, 170);
    box(codes, 0, 0, 150, 150, 160);
    Gray cadWindow = plane(120), image = plane(120);
    box(cadWindow, 0, 55, 119, 64, 255);
    box(cadWindow, 0, 31, 119, 42, 255);
    box(image, 0, 55, 119, 64, 255);
    box(image, 0, 35, 119, 46, 255);
    const tarvik::MeasuredLine line{LineDirection::kHorizontal, 0.0f, 60, 60, 60, 60};
    const tarvik::CadWindowPlacement placed{codes.data(), 600, 600, 600, 200, 300};
    expectNear(tarvik::measureLineWidths(cadWindow.data(), image.data(), line, placed),
               {10, 10, 12, 0, 8, 0}, 1e-3f);
    // The windows are unchanged and only the stated origin differs. The look-up now lands in the
    // pad block at the CAD's corner, so the clearances vanish while both widths, which come from
    // the windows, stay at 10.
    const tarvik::CadWindowPlacement atOrigin{codes.data(), 600, 600, 600, 0, 0};
    expectNear(tarvik::measureLineWidths(cadWindow.data(), image.data(), line, atOrigin),
               {10, 10, 0, 0, 0, 0}, 1e-3f);
}

}  // namespace
