// The round-pad stage of the first classifier: radius differences and the
// outline's deviations from its circle, away from where lines join the pad.
#include <gtest/gtest.h>

#include <functional>

#include "first_classifier_call.h"

namespace {

using first_classifier_call::Call;
using enum tarvik::InspectParam;
using first_classifier_call::sector;
using region_sketch::box;
using region_sketch::disc;
using region_sketch::Gray;

// A round pad of radius r at the centre with an 8-px line joining it from
// the left: its skeleton is much thicker at the pad than along the line.
// The outline scans reach 1.2 radii out, so the pads are large enough for a
// 3-px bump to lie within their reach.
void padWithLine(Gray& g, double r) {
    disc(g, 60, 60, r, 255);
    box(g, 0, 56, 60, 63, 255);
}

// Thresholds that leave the radius codes out and judge the outline at 2 px.
void outlineTests(Call& c) {
    c.featureClass = 3;
    padWithLine(c.cad, 35);
    padWithLine(c.image, 35);
    c.param(kRoundPadRadiusRatio, 1.0f)
        .param(kRoundPadRadiusPixels, 100.0f)
        .param(kRoundPadExtra, 2.0f)
        .param(kRoundPadMissing, 2.0f);
}

TEST(FirstClassifierRoundPad, CaseTable) {
    struct Case {
        const char* name;
        std::function<void(Call&)> draw;
        int code;
        float scoreLow, scoreHigh;
    };
    const Case cases[] = {
        {"image radius 10% larger: relative difference above kRoundPadRadiusRatio gives 6",
         [](Call& c) {
             c.featureClass = 3;
             padWithLine(c.cad, 30);
             padWithLine(c.image, 33);
             c.param(kRoundPadRadiusRatio, 0.05f);
         },
         6, 0.08f, 0.12f},
        {"below kRoundPadRadiusRatio, the absolute difference above kRoundPadRadiusPixels: 7, "
         "signed",
         [](Call& c) {
             c.featureClass = 3;
             padWithLine(c.cad, 30);
             padWithLine(c.image, 33);
             c.param(kRoundPadRadiusRatio, 0.2f).param(kRoundPadRadiusPixels, 1.0f);
         },
         7, 2.4f, 3.6f},
        {"a smaller image pad gives a negative difference",
         [](Call& c) {
             c.featureClass = 3;
             padWithLine(c.cad, 30);
             padWithLine(c.image, 27);
             c.param(kRoundPadRadiusRatio, 0.2f).param(kRoundPadRadiusPixels, 1.0f);
         },
         7, -3.6f, -2.4f},
        {"a pad without lines (an even skeleton) skips the stage",
         [](Call& c) {
             c.featureClass = 3;
             disc(c.cad, 60, 60, 30, 255);
             disc(c.image, 60, 60, 33, 255);
             c.param(kRoundPadRadiusRatio, 0.05f);
         },
         0, 0.0f, 0.0f},
        {"another class skips the stage",
         [](Call& c) {
             padWithLine(c.cad, 30);
             padWithLine(c.image, 33);
             c.param(kRoundPadRadiusRatio, 0.05f);
         },
         0, 0.0f, 0.0f},
        {"matching outlines", outlineTests, 0, 0.0f, 0.0f},
        {"a 3-px bump on the right gives 8 with its height",
         [](Call& c) {
             outlineTests(c);
             sector(c.image, 60, 60, 38, -20, 20, 255);
         },
         8, 2.0f, 3.5f},
        {"a 3-px dent at the bottom, seen by both scans, gives 9",
         [](Call& c) {
             outlineTests(c);
             sector(c.image, 60, 60, 35, 70, 110, 0);
             sector(c.image, 60, 60, 32, 70, 110, 255);
         },
         9, 2.5f, 5.0f},
        {"a bump on rays next to the line's junction is not used",
         [](Call& c) {
             outlineTests(c);
             sector(c.image, 60, 60, 38, -166, -160, 255);
         },
         0, 0.0f, 0.0f},
        {"the same bump a few rays farther from the junction is",
         [](Call& c) {
             outlineTests(c);
             sector(c.image, 60, 60, 38, -150, -144, 255);
         },
         8, 2.0f, 3.5f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Call c;
        k.draw(c);
        c.run();
        EXPECT_EQ(c.code, k.code);
        EXPECT_GE(c.score, k.scoreLow);
        EXPECT_LE(c.score, k.scoreHigh);
        EXPECT_EQ(c.offsetX, 0);
        EXPECT_EQ(c.offsetY, 0);
    }
}

}  // namespace
