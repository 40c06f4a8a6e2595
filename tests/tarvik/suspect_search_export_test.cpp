// findSuspectedFlaws through the C export: argument checks, the cleaning of
// the inspected image, the special-zone mask and the early exits.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "inspection/gpu_gate.h"
#include "tarvik/suspect_search_scene.h"

namespace {

using suspect_scene::Scene;
using testing_support::Gray;

// Marks in every scene that show whether the image was cleaned.
void addCleaningMarks(Scene& s) {
    s.img.at(121, 3) = 7;  // row padding
    s.img.at(30, 30) = 1;  // isolated inside the image
    s.img.at(10, 0) = 1;   // isolated on row 0
}

// Both corners are included, so (2, 2) to (8, 8) sets 7 x 7 = 49 pixels.
void paintSquare(Gray& g, int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) g.at(x, y) = 255;
}

TEST(FindSuspectedFlawsExport, EarlyExitTable) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> setUp;
        // True where the call gets far enough to paint the square round the code-152 pixel at (5,
        // 5); a CAD without rows has nothing to scan.
        bool paintsCadMask;
    };
    const Case cases[] = {
        {"CAD without rows", [](Scene& s) { s.cad.height = 0; }, false},
        {"CAD holds only code 152",
         [](Scene& s) {
             // Code 160 is erased while the 152 at (5, 5) stays, so the zone is still painted
             // although no material is left to search for.
             for (auto& p : s.cad.pixels) p = p == 160 ? 0 : p;
         },
         true},
        {"CAD material only under its mask",
         [](Scene& s) {
             paintSquare(s.cadMask, 60, 70, 140, 130);
             s.cad.at(199, 199) = 150;
             s.cadMask.at(199, 199) = 1;
         },
         true},
        {"image of 100 rows, margin 50", [](Scene& s) { s.img.height = s.imgMask.height = 100; },
         true},
        {"margin 60 on 120 rows", [](Scene& s) { s.margin = 60; }, true},
        {"30 material pixels inside the margin band",
         [](Scene& s) {
             // With margin 50 on a 120 x 120 image the band is 50..69 on both axes. Its middle is
             // cleared, then two rows of 15 pixels leave the 30 of the case's name.
             for (int y = 55; y < 65; ++y)
                 for (int x = 55; x < 65; ++x) s.img.at(x, y) = 0;
             for (int x = 50; x < 65; ++x) s.img.at(x, 68) = s.img.at(x, 69) = 255;
             // Rows and columns 49 and 70 lie just outside the band, so a bound that is off by one
             // would count far more than 30 pixels.
             for (int x = 0; x < 120; ++x) s.img.at(x, 70) = s.img.at(x, 49) = 255;
             for (int y = 0; y < 120; ++y) s.img.at(49, y) = s.img.at(70, y) = 255;
         },
         true},
        {"material inside the band all masked",
         [](Scene& s) {
             for (int y = 50; y < 70; ++y)
                 for (int x = 50; x < 70; ++x) s.imgMask.at(x, y) = 3;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        addCleaningMarks(s);
        // Set before setUp, so that a case can still change the CAD around it.
        s.cad.at(5, 5) = 152;
        c.setUp(s);
        // Copied after setUp, since one case paints the CAD mask itself and those pixels must
        // survive.
        Gray expectedMask = s.cadMask;
        if (c.paintsCadMask) paintSquare(expectedMask, 2, 2, 8, 8);

        EXPECT_EQ(Scene::callExport(s.call()), 0);
        // The image is cleaned even though the search ends early: padding turns 255, the lone
        // inner pixel is dropped, and the one on row 0 is kept and raised from 1 to 255.
        EXPECT_EQ(s.img.at(121, 3), 255);
        EXPECT_EQ(s.img.at(30, 30), 0);
        EXPECT_EQ(s.img.at(10, 0), 255);
        EXPECT_EQ(s.cadMask.pixels, expectedMask.pixels);
        EXPECT_TRUE(s.registrationUntouched());
        EXPECT_EQ(s.firstWrittenFrom(0), -1);
    }
    EXPECT_TRUE(tarvik::processGpuGate().wasTried()) << "the search sets the GPU up first";
}

TEST(FindSuspectedFlawsExport, UnusableCallsChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(tarvik::SuspectSearchCall&)> spoil;
    };
    const Case cases[] = {
        {"no CAD", [](auto& c) { c.cad = nullptr; }},
        {"no CAD mask", [](auto& c) { c.cadMask = nullptr; }},
        {"no image", [](auto& c) { c.img = nullptr; }},
        {"no image mask", [](auto& c) { c.imgMask = nullptr; }},
        {"no origin", [](auto& c) { c.origin = nullptr; }},
        {"no score", [](auto& c) { c.score = nullptr; }},
        {"no records", [](auto& c) { c.records = nullptr; }},
        {"image stride below its width", [](auto& c) { c.imgStride = c.imgWidth - 1; }},
        {"negative image stride", [](auto& c) { c.imgStride = -124; }},
        {"CAD stride below its width", [](auto& c) { c.cadStride = 100; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        addCleaningMarks(s);
        s.cad.at(5, 5) = 152;
        const Scene before = s;
        tarvik::SuspectSearchCall call = s.call();
        // Spoiled after the scene is built, so that one argument is wrong while the buffers stay
        // valid.
        c.spoil(call);
        EXPECT_EQ(Scene::callExport(call), 0);
        // Unlike the early exits above, a rejected call must not even clean the image, so the
        // marks keep their 7 and 1.
        EXPECT_EQ(s.img.pixels, before.img.pixels);
        EXPECT_EQ(s.cadMask.pixels, before.cadMask.pixels);
        EXPECT_TRUE(s.registrationUntouched());
        EXPECT_EQ(s.firstWrittenFrom(0), -1);
    }
}

TEST(FindSuspectedFlawsExport, SpecialZonesPaintClampedSquaresOnce) {
    struct Case {
        const char* name;
        int radius;
        std::vector<std::pair<int, int>> zones;  // code-152 pixels
        std::vector<std::array<int, 4>> squares;  // painted x0, y0, x1, y1
    };
    const Case cases[] = {
        {"corner, radius 3", 3, {{0, 0}}, {{0, 0, 3, 3}}},
        {"radius 0 acts as 1", 0, {{0, 0}}, {{0, 0, 1, 1}}},
        {"radius 25 acts as 10", 25, {{0, 0}}, {{0, 0, 10, 10}}},
        {"far corner", 3, {{199, 199}}, {{196, 196, 199, 199}}},
        {"a zone already covered paints nothing", 3, {{20, 20}, {22, 21}}, {{17, 17, 23, 23}}},
        {"zones apart paint each", 2, {{20, 20}, {30, 20}}, {{18, 18, 22, 22}, {28, 18, 32, 22}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        // With 152 the only code left the call returns 0, but the zones must have been painted by
        // then.
        for (auto& p : s.cad.pixels) p = 0;
        for (auto [x, y] : c.zones) s.cad.at(x, y) = 152;
        s.radius = c.radius;
        Gray expected = s.cadMask;
        // For zones (20, 20) and (22, 21) at radius 3, the first paints 17..23 on both axes; the
        // second lies inside that square, so column 24 stays clear.
        for (const auto& q : c.squares) paintSquare(expected, q[0], q[1], q[2], q[3]);
        EXPECT_EQ(Scene::callExport(s.call()), 0);
        EXPECT_EQ(s.cadMask.pixels, expected.pixels);
    }
}

}  // namespace
