// The zoomed-width stage of the first classifier: extra and missing widths
// beyond the CAD edges by class, offsets in window pixels, the border test,
// and the rectangular pad's width check.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "first_classifier_call.h"

namespace {

using first_classifier_call::Call;
using enum tarvik::InspectParam;
using region_sketch::box;
using region_sketch::Gray;

// CAD material left of column 65. On the zoomed crop (window column c at
// 2c - 60) its edge lies between columns 69 and 70.
void leftHalf(Gray& g) { box(g, 0, 0, 64, 119, 255); }

// A bump of extra material on that edge, window columns 65..70 and rows
// 57..62: on the crop columns 70..81, rows 54..65, eroded to 71..80 and
// 55..64. Its farthest outline pixel (80, 55) lies 10 from the edge at
// column 70: width (10 + 1) / 2 = 5.5, offset ((80 - 60) / 2, (55 - 60) / 2)
// = (10, -2), the division truncating toward zero.
void bump(Call& c) {
    leftHalf(c.cad);
    leftHalf(c.image);
    box(c.image, 65, 57, 70, 62, 255);
}

// A dent in the material, window columns 55..64, rows 57..62: on the crop
// columns 50..69, eroded to 51..68; the outline pixel (51, 55) lies 18 from
// the edge at column 69: width 9.5, offset (-4, -2).
void dent(Call& c) {
    leftHalf(c.cad);
    leftHalf(c.image);
    box(c.image, 55, 57, 64, 62, 0);
}

constexpr int kUnset = 7;  // the offset the caller set, kept by codes without one

TEST(FirstClassifierWidths, CaseTable) {
    struct Case {
        const char* name;
        std::function<void(Call&)> draw;
        int code;
        float score;
        int offsetX, offsetY;
    };
    const Case cases[] = {
        {"class 0: extra width at or above kOtherExtra gives 19",
         [](Call& c) {
             bump(c);
             c.param(kOtherExtra, 5.5f);
         },
         19, 5.5f, 10, -2},
        {"below kOtherExtra nothing is reported",
         [](Call& c) {
             bump(c);
             c.param(kOtherExtra, 5.6f);
         },
         0, 0.0f, kUnset, kUnset},
        {"class 0: missing width at or above kOtherMissing gives 18",
         [](Call& c) {
             dent(c);
             c.param(kOtherMissing, 9.5f);
         },
         18, 9.5f, -4, -2},
        {"class 4 judges by kClass4Extra (190) and kClass4Missing (180)",
         [](Call& c) {
             bump(c);
             c.featureClass = 4;
             c.param(kOtherExtra, 0.0f).param(kClass4Extra, 5.0f);
         },
         190, 5.5f, 10, -2},
        {"class 4, missing",
         [](Call& c) {
             dent(c);
             c.featureClass = 4;
             c.param(kOtherMissing, 0.0f).param(kClass4Missing, 9.0f);
         },
         180, 9.5f, -4, -2},
        {"class 1: kRectPadExtra (25) and kRectPadMissing (24)",
         [](Call& c) {
             bump(c);
             c.featureClass = 1;
             c.param(kRectPadExtra, 5.5f);
         },
         25, 5.5f, 10, -2},
        {"class 1, missing",
         [](Call& c) {
             dent(c);
             c.featureClass = 1;
             c.param(kRectPadMissing, 9.5f);
         },
         24, 9.5f, -4, -2},
        {"class 3: kRoundPadExtra (8) and kRoundPadMissing (9)",
         [](Call& c) {
             dent(c);
             c.featureClass = 3;
             c.param(kRoundPadMissing, 9.5f);
         },
         9, 9.5f, -4, -2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Call c;
        c.offsetX = c.offsetY = kUnset;
        k.draw(c);
        c.run();
        EXPECT_EQ(c.code, k.code);
        EXPECT_NEAR(c.score, k.score, 1e-5);
        EXPECT_EQ(c.offsetX, k.offsetX);
        EXPECT_EQ(c.offsetY, k.offsetY);
    }
}

// Extra material from a horizontal CAD bar up to the top line of the inner
// area: the border test decides before the widths, without an offset.
TEST(FirstClassifierWidths, BorderHitByClass) {
    struct Case {
        int featureClass;
        int code;
        bool scoreIsLimit;  // else the extra width
    };
    const Case cases[] = {{0, 19, false}, {4, 190, false}, {1, 25, true}, {3, 8, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.featureClass);
        Call c;
        c.featureClass = k.featureClass;
        box(c.cad, 0, 70, 119, 79, 255);
        c.image = c.cad;
        box(c.image, 57, 0, 63, 69, 255);
        c.param(kRoundPadExtra, 40.0f).param(kRectPadExtra, 40.0f);
        c.offsetX = c.offsetY = kUnset;
        c.run();
        EXPECT_EQ(c.code, k.code);
        if (k.scoreIsLimit) {
            EXPECT_EQ(c.score, 40.0f);
        } else {
            EXPECT_GT(c.score, 0.5f);
            EXPECT_LT(c.score, 40.0f);
        }
        EXPECT_EQ(c.offsetX, kUnset);
        EXPECT_EQ(c.offsetY, kUnset);
    }
}

// A rectangular pad 10 px wide in the CAD and 14 px in the image: the
// half-width difference is 2.0 and the ratio 2.0 / 5.0 = 0.4.
TEST(FirstClassifierWidths, RectangularPadWidth) {
    struct Case {
        const char* name;
        float halfWidthLimit, ratioLimit;
        int code;
        float score;
    };
    const Case cases[] = {
        {"half-width difference at kRectPadHalfWidth", 2.0f, 0.0f, 28, 2.0f},
        {"ratio at kRectPadWidthRatio", 2.1f, 0.4f, 27, 0.4f},
        {"neither", 2.1f, 0.41f, 0, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Call c;
        c.featureClass = 1;
        box(c.cad, 55, 20, 64, 99, 255);
        box(c.image, 53, 20, 66, 99, 255);
        c.param(kRectPadHalfWidth, k.halfWidthLimit).param(kRectPadWidthRatio, k.ratioLimit);
        c.run();
        EXPECT_EQ(c.code, k.code);
        EXPECT_NEAR(c.score, k.score, 1e-6);
    }

    // No CAD pad: any image width is an unbounded ratio.
    Call c;
    c.featureClass = 1;
    box(c.image, 53, 20, 66, 99, 255);
    c.run();
    EXPECT_EQ(c.code, 27);
    EXPECT_TRUE(std::isinf(c.score));
}

}  // namespace
