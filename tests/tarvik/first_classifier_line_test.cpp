// The line stage of the first classifier and its border test: matched line
// ends, extra material across the line's direction, enclosed voids, and the
// hand-over to the second classifier with the CAD width.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "first_classifier_call.h"

namespace {

using first_classifier_call::Call;
using enum tarvik::InspectParam;
using region_sketch::box;
using region_sketch::Gray;
using region_sketch::line;

constexpr float kBorderScore = 4.5f;  // kZoomedExtraWidth
constexpr float kAnyScore = -1.0f;    // an oblique line's width, not examined here

void horizontalLine(Gray& g) { box(g, 0, 70, 119, 79, 255); }
void verticalLine(Gray& g) { box(g, 70, 0, 79, 119, 255); }
// A 7-px band along x + y = 159, passing below-right of the centre.
void obliqueLine(Gray& g) {
    for (int d = -3; d <= 3; ++d) line(g, 40 + d, 119, 119, 40 + d, 255);
}
// Extra material from the centre straight up to the top row.
void upToTop(Gray& g) { box(g, 57, 0, 63, 69, 255); }
// Extra material from the centre to the left column.
void leftToBorder(Gray& g) { box(g, 0, 57, 69, 63, 255); }
// A 9-px band of extra material along the diagonal from the centre to a
// window corner.
void toCorner(Gray& g, int cornerX, int cornerY) {
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) {
            const int u = cornerX == 0 ? x : 119 - x, v = cornerY == 0 ? y : 119 - y;
            if (u <= 62 && v <= 62 && std::abs(u - v) <= 4) g.at(x, y) = 255;
        }
}

TEST(FirstClassifierLine, CaseTable) {
    struct Case {
        const char* name;
        std::function<void(Gray& cad)> cad;
        std::function<void(Gray& image)> extra;
        int code;
        float score;
    };
    const auto none = [](Gray&) {};
    const Case cases[] = {
        {"a line with nothing else goes on as 20 with its CAD width + 0.01", horizontalLine, none,
         20, 10.01f},
        {"a horizontal line with extra material up to the top line gives 211", horizontalLine,
         upToTop, 211, kBorderScore},
        {"a vertical line with the same material does not", verticalLine, upToTop, 20, 10.01f},
        {"a vertical line with extra material to the left line does", verticalLine, leftToBorder,
         211, kBorderScore},
        {"an oblique line below-right, extra material in the top-left corner", obliqueLine,
         [](Gray& g) { toCorner(g, 0, 0); }, 211, kBorderScore},
        {"an oblique line below-right, extra material in the top-right corner", obliqueLine,
         [](Gray& g) { toCorner(g, 119, 0); }, 20, kAnyScore},
        {"a crossing gives no border hit",
         [](Gray& g) {
             box(g, 0, 70, 119, 79, 255);
             box(g, 70, 0, 79, 119, 255);
         },
         upToTop, 20, 10.01f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Call c;
        c.featureClass = 2;
        c.param(kZoomedExtraWidth, kBorderScore);
        k.cad(c.cad);
        c.image = c.cad;
        k.extra(c.image);
        c.run();
        EXPECT_EQ(c.code, k.code);
        if (k.score != kAnyScore) {
            EXPECT_NEAR(c.score, k.score, 1e-5);
        }
        EXPECT_EQ(c.offsetX, 0);
        EXPECT_EQ(c.offsetY, 0);
    }
}

TEST(FirstClassifierLine, LineEndsAndWidths) {
    struct Case {
        const char* name;
        std::function<void(Call&)> draw;
        int code;
        float score;
    };
    const auto endingLine = [](Gray& g) { box(g, 0, 55, 60, 64, 255); };
    const Case cases[] = {
        {"CAD and image lines ending at the centre: no flaw",
         [&](Call& c) {
             endingLine(c.cad);
             endingLine(c.image);
         },
         0, 0.0f},
        {"an image line that goes on past the CAD end is left to the second classifier",
         [&](Call& c) {
             endingLine(c.cad);
             box(c.image, 0, 55, 90, 64, 255);
         },
         20, 10.01f},
        {"a matching line end with an enclosed void and other differences gives 3",
         [&](Call& c) {
             box(c.cad, 0, 50, 60, 69, 255);
             c.image = c.cad;
             box(c.image, 50, 57, 54, 63, 0);    // the void, height 7
             box(c.image, 66, 70, 70, 74, 255);  // extra beside it
             c.param(kEnclosedVoidRatio, 0.35f);
         },
         3, 20.01f},
        {"an image line far from the CAD point takes the CAD width where it lies",
         [](Call& c) {
             box(c.cad, 0, 55, 119, 64, 255);
             box(c.cad, 0, 90, 119, 109, 255);
             box(c.image, 0, 90, 119, 109, 255);
         },
         20, 20.01f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Call c;
        c.featureClass = 2;
        k.draw(c);
        c.run();
        EXPECT_EQ(c.code, k.code);
        EXPECT_NEAR(c.score, k.score, 1e-5);
    }
}

}  // namespace
