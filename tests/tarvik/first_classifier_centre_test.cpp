// The centre stage of the first classifier: unmatched pieces at the centre
// and lines broken near it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "first_classifier_call.h"

namespace {

using first_classifier_call::Call;
using enum tarvik::InspectParam;
using region_sketch::box;
using region_sketch::Gray;

// A 25x25 image blob at the centre (large enough not to be a speck on a
// line), with CAD material only in a far corner.
void blobOffCad(Call& c) {
    box(c.image, 48, 48, 72, 72, 255);
    box(c.cad, 0, 0, 20, 20, 255);
    box(c.image, 0, 0, 20, 20, 255);
}
const float kBlobDiagonal = std::sqrt(24.0f * 24.0f + 24.0f * 24.0f);

// A horizontal 10-px CAD line from column 0 to 100 whose image has a gap
// over columns 41..69: two long pieces along the CAD skeleton, so the
// centre measure calls the line broken with the bands at 0 and at 10; the
// piece farther from the centre has its box centre at (25, 59) once the
// bands are 10.
void brokenLine(Call& c) {
    c.featureClass = 2;
    box(c.cad, 0, 55, 100, 64, 255);
    box(c.image, 0, 55, 40, 64, 255);
    box(c.image, 70, 55, 100, 64, 255);
}

TEST(FirstClassifierCentre, CaseTable) {
    struct Case {
        const char* name;
        std::function<void(Call&)> draw;
        int code;
        float score;
        int offsetX, offsetY;
    };
    const Case cases[] = {
        {"class 0: a blob on no CAD material above kRegionDifference gives 29 with its diagonal",
         [](Call& c) {
             blobOffCad(c);
             c.param(kRegionDifference, 30.0f);
         },
         29, kBlobDiagonal, 0, 0},
        {"a line: the same blob above kLineRegionDifference gives 5",
         [](Call& c) {
             blobOffCad(c);
             c.featureClass = 2;
             c.param(kLineRegionDifference, 30.0f).param(kRegionDifference, 0.0f);
         },
         5, kBlobDiagonal, 0, 0},
        {"a measure not above its threshold sets no code and no score",
         [](Call& c) {
             blobOffCad(c);
             c.param(kRegionDifference, kBlobDiagonal);
         },
         0, 0.0f, 0, 0},
        {"a line broken again with widened bands gives 1 at the farther piece", brokenLine, 1, 0.0f,
         -35, -1},
        {"a speck beside the break scores its extent: 1 with that score, not 5",
         [](Call& c) {
             brokenLine(c);
             box(c.image, 59, 66, 61, 68, 255);
             c.param(kLineRegionDifference, 2.0f);
         },
         1, 3.0f, -35, -1},
        {"near a 151 zone the broken line gives no report",
         [](Call& c) {
             brokenLine(c);
             c.nearPadBackground = true;
         },
         99999, 0.0f, 7, 7},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Call c;
        c.offsetX = c.offsetY = 7;  // left alone unless a code carries an offset
        k.draw(c);
        c.run();
        EXPECT_EQ(c.code, k.code);
        EXPECT_NEAR(c.score, k.score, 1e-5);
        if (k.code == 1) {
            EXPECT_EQ(c.offsetX, k.offsetX);
            EXPECT_EQ(c.offsetY, k.offsetY);
        } else {
            EXPECT_EQ(c.offsetX, 7);
            EXPECT_EQ(c.offsetY, 7);
        }
    }
}

// A line whose image falls 13 pixels short at the left: broken with the
// bands at 0, whole once they are 10. The caller's windows come back with
// the wider bands cleared, and the line goes on to the second classifier.
TEST(FirstClassifierCentre, WidenedBandsClearTheCallersWindows) {
    Call c;
    c.featureClass = 2;
    box(c.cad, 0, 55, 119, 64, 255);
    box(c.image, 13, 55, 119, 64, 255);
    box(c.image, 0, 0, 119, 2, 255);  // material in the top rows, kept out of the bands' way
    c.bandX = 1;
    c.bandY = 3;
    c.run();
    EXPECT_EQ(c.code, 20);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) {
            const bool band = x < 11 || x > 108 || y < 13 || y > 106;
            if (!band) continue;
            ASSERT_EQ(c.image.at(x, y), 0) << x << "," << y;
            ASSERT_EQ(c.cad.at(x, y), 0) << x << "," << y;
        }
    EXPECT_EQ(c.cad.at(11, 60), 255);
    EXPECT_EQ(c.image.at(108, 60), 255);
}

}  // namespace
