// correctCAD through the C export: line pixels handed to round pads (inside
// the fitted circle) and to every other pad (inside its bounding box).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "support/gray_image.h"
#include "tarvik.h"

namespace {

using testing_support::Gray;

constexpr uint8_t kLine = 170, kRound = 180, kRect = 160;

void paintRect(Gray& g, int x0, int y0, int x1, int y1, uint8_t v) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) g.at(x, y) = v;
}

void paintDisc(Gray& g, int cx, int cy, int r, uint8_t v) {
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) g.at(x, y) = v;
}

void correct(Gray& g) { correctCAD(g.data(), g.width, g.stride, g.height); }

// Expected result of a box fill: every 170 inside the box takes the code.
void boxFill(Gray& g, int x0, int y0, int x1, int y1, uint8_t code) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (g.at(x, y) == kLine) g.at(x, y) = code;
}

// A round pad on a dark background with a line drawn over it from its
// centre to the right border, and 170 stubs in two corners of its box.
TEST(CorrectCad, RoundPadTakesTheLinePixelsInsideItsCircleOnly) {
    Gray cad(120, 128, 100, 0);
    paintDisc(cad, 60, 50, 15, kRound);
    paintRect(cad, 60, 49, 119, 51, kLine);
    paintRect(cad, 45, 35, 46, 36, kLine);  // top-left corner of the box
    paintRect(cad, 74, 64, 75, 65, kLine);  // bottom-right corner
    const Gray before = cad;
    correct(cad);

    for (int y = 0; y < cad.height; ++y) {
        for (int x = 0; x < cad.stride; ++x) {
            const uint8_t was = before.at(x, y);
            if (was != kLine) {
                EXPECT_EQ(cad.at(x, y), was) << x << "," << y;
                continue;
            }
            // The fitted circle lies within a pixel or so of the drawn one,
            // and its radius is truncated.
            const double d = std::hypot(x - 60.0, y - 50.0);
            if (d <= 12.0) {
                EXPECT_EQ(cad.at(x, y), kRound) << x << "," << y;
            } else if (d >= 15.5) {
                EXPECT_EQ(cad.at(x, y), kLine) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(cad.at(45, 35), kLine);
    EXPECT_EQ(cad.at(75, 65), kLine);
}

// An L-shaped rectangular pad whose box holds an empty corner: the line
// running into the pad and the line crossing only the empty corner both
// become 160 inside the box.
TEST(CorrectCad, RectangularPadTakesEveryLinePixelOfItsBox) {
    Gray cad(80, 80, 60, 150);
    paintRect(cad, 20, 20, 29, 39, kRect);
    paintRect(cad, 20, 30, 49, 39, kRect);
    paintRect(cad, 40, 0, 42, 29, kLine);   // runs into the lower arm
    paintRect(cad, 33, 24, 70, 25, kLine);  // crosses the empty corner
    Gray expected = cad;
    boxFill(expected, 20, 20, 49, 39, kRect);
    correct(cad);
    EXPECT_EQ(cad.pixels, expected.pixels);
    EXPECT_EQ(cad.at(40, 10), kLine);
    EXPECT_EQ(cad.at(41, 24), kRect);
    EXPECT_EQ(cad.at(60, 24), kLine);
}

// A 180 blob of three pixels right after a round pad that passes its circle
// test, then a long narrow 180 strip: both fail their tests and take the box
// fill. The tiny blob's ring is too thin to scan, so it must not see the
// points or the circle of the pad before it.
TEST(CorrectCad, NonRoundAndTinyRoundPadsTakeTheBoxFill) {
    Gray cad(120, 120, 120, 0);
    paintDisc(cad, 30, 30, 12, kRound);
    cad.at(30, 30) = kLine;  // inside its circle
    cad.at(19, 19) = kLine;  // in its box, outside the circle
    paintRect(cad, 10, 80, 59, 83, kRound);  // the strip
    paintRect(cad, 30, 70, 31, 81, kLine);   // runs half-way into the strip
    cad.at(90, 60) = cad.at(91, 60) = cad.at(90, 61) = kRound;  // the tiny blob
    paintRect(cad, 91, 61, 100, 61, kLine);  // ends in the blob's box
    Gray expected = cad;
    expected.at(30, 30) = kRound;
    boxFill(expected, 10, 80, 59, 83, kRound);
    boxFill(expected, 90, 60, 91, 61, kRound);
    correct(cad);
    EXPECT_EQ(cad.pixels, expected.pixels);
    EXPECT_EQ(cad.at(30, 80), kRound);
    EXPECT_EQ(cad.at(30, 79), kLine);
    EXPECT_EQ(cad.at(91, 61), kRound);
    EXPECT_EQ(cad.at(92, 61), kLine);
}

// Nothing changes without line pixels or without pads, row padding included
// (it holds codes that would count inside the image).
TEST(CorrectCad, WithoutLinesOrWithoutPadsTheCadIsByteIdentical) {
    Gray noLines(90, 96, 70, 150);
    paintDisc(noLines, 30, 30, 10, kRound);
    paintRect(noLines, 55, 10, 80, 20, kRect);
    paintRect(noLines, 10, 50, 40, 55, 154);
    Gray noPads(90, 96, 70, 150);
    paintRect(noPads, 0, 30, 89, 33, kLine);
    paintRect(noPads, 40, 0, 42, 69, 255);
    for (Gray* g : {&noLines, &noPads}) {
        for (int y = 0; y < g->height; ++y) {
            g->at(90, y) = kLine;
            g->at(91, y) = kRound;
            g->at(95, y) = kRect;
        }
        const Gray before = *g;
        correct(*g);
        EXPECT_EQ(g->pixels, before.pixels);
    }
}

// A line pixel inside the boxes of two box-filled pads takes the code of the
// pad whose first pixel comes first in row-major order.
TEST(CorrectCad, OverlappingBoxesGoToThePadMetFirst) {
    for (const uint8_t first : {kRect, kRound}) {
        const uint8_t second = first == kRect ? kRound : kRect;
        Gray cad(70, 70, 70, 0);
        paintRect(cad, 10, 10, 13, 39, first);  // box 10..39 x 10..39
        paintRect(cad, 10, 36, 39, 39, first);
        paintRect(cad, 20, 20, 49, 23, second);  // box 20..49 x 20..49
        paintRect(cad, 46, 20, 49, 49, second);
        cad.at(30, 30) = kLine;  // in both boxes
        cad.at(45, 45) = kLine;  // in the second box only
        cad.at(15, 15) = kLine;  // in the first box only
        cad.at(60, 60) = kLine;  // in neither
        cad.at(39, 10) = kLine;  // far corner of the first box, off every ray
        correct(cad);
        EXPECT_EQ(cad.at(30, 30), first) << int(first);
        EXPECT_EQ(cad.at(45, 45), second) << int(first);
        EXPECT_EQ(cad.at(15, 15), first) << int(first);
        EXPECT_EQ(cad.at(60, 60), kLine) << int(first);
        EXPECT_EQ(cad.at(39, 10), first) << int(first);
    }
}

TEST(CorrectCad, UnusableArgumentsLeaveTheBufferAlone) {
    Gray cad(40, 40, 40, 0);
    paintDisc(cad, 20, 20, 8, kRound);
    paintRect(cad, 0, 19, 39, 21, kLine);
    const Gray before = cad;
    correctCAD(nullptr, 40, 40, 40);
    const int geometries[][3] = {{0, 40, 40}, {40, 40, 0}, {-5, 40, 40}, {40, 39, 40},
                                 {40, 40, -1}, {32768, 32768, 1}};
    for (const auto& g : geometries) correctCAD(cad.data(), g[0], g[1], g[2]);
    EXPECT_EQ(cad.pixels, before.pixels);
}

}  // namespace
