#include "inspection/inspect/checks/clearance_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "region_sketch.h"

namespace {

using region_sketch::box;
using region_sketch::count;
using region_sketch::Gray;
using region_sketch::plane;
using Draw = std::function<void(Gray&)>;

constexpr float kUntouched = -7.0f;

const Draw kNone = [](Gray&) {};

// A horizontal conductor across the window whose half-width skeleton lies on
// `row` and holds `halfWidth` (2 x halfWidth - 1 rows tall, 100 columns).
Draw bar(int row, int halfWidth) {
    return [=](Gray& g) { box(g, 10, row - halfWidth + 1, 109, row + halfWidth - 1, 255); };
}

int barPixels(int halfWidth) { return 100 * (2 * halfWidth - 1); }

// A conductor at 45 degrees: the pixels with |x - y - offset| <= 3. Its
// skeleton lies on x - y = offset and holds 3 once weighted.
Draw diagonalBand(int offset) {
    return [=](Gray& g) {
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x)
                if (std::abs(x - y - offset) <= 3) g.at(x, y) = 255;
    };
}

Draw both(Draw a, Draw b) {
    return [=](Gray& g) {
        a(g);
        b(g);
    };
}

std::vector<float> widthEntry(float width, float threshold) {
    std::vector<float> e(9, 0.0f);
    e[0] = width;
    e[8] = threshold;
    return e;
}

struct Outcome {
    int code;
    float score;
    int cadMarked, imageMarked;  // pixels left at 128 in each window
};

Outcome runCheck(const Draw& cad, const Draw& image, float threshold,
                 const std::vector<float>& table = {}) {
    Gray cadWindow = plane(120), imageWindow = plane(120), work = plane(120, 77);
    cad(cadWindow);
    image(imageWindow);
    std::vector<int16_t> stack(size_t(120) * 120 * 2);
    tarvik::InspectParams params;
    params[tarvik::InspectParam::kClearanceNarrowing] = threshold;
    float score = kUntouched;
    const int code = tarvik::checkLineClearance(
        stack.data(), work.data(), cadWindow.data(), imageWindow.data(), params, &score,
        table.empty() ? nullptr : table.data(), static_cast<int>(table.size() / 9));
    return {code, score, count(cadWindow, 128), count(imageWindow, 128)};
}

// The CAD of most cases: two conductors of half-width 3 whose skeletons lie 20
// rows apart, so the CAD gap is 20 - 3 - 3 = 14 (seen straight across, c = 1).
const Draw kCadPair = both(bar(60, 3), bar(80, 3));

// The image's first half-width is the local mean nearestHalfWidth reads,
// 9 / 3.01 = 2.99, truncated to 2; the second is the skeleton value 3. An image
// whose second conductor lies k rows below the first has the gap k - 5.
TEST(CheckLineClearance, GapsAndThreshold) {
    struct Case {
        const char* name;
        Draw image;
        float threshold;
        int code;
        float score;
    };
    const Case cases[] = {
        {"6 rows closer: image gap 9, loss 5 - 2 = 3 of 14", both(bar(60, 3), bar(74, 3)), 0.2f,
         23, 3.0f / 14.0f},
        {"6 rows closer, threshold above the ratio", both(bar(60, 3), bar(74, 3)), 0.22f, 0,
         kUntouched},
        {"7 rows closer: image gap 8, loss 6 - 2 = 4 of 14", both(bar(60, 3), bar(73, 3)), 0.28f,
         23, 4.0f / 14.0f},
        {"3 rows closer: image gap 12, a loss of 2 is slack, ratio 0", both(bar(60, 3), bar(77, 3)),
         0.0f, 0, kUntouched},
        {"3 rows closer, negative threshold: ratio exactly 0", both(bar(60, 3), bar(77, 3)),
         -0.01f, 23, 0.0f},
        {"second image point 10 pixels from the CAD one: measured", both(bar(60, 3), bar(70, 3)),
         0.4f, 23, 7.0f / 14.0f},
        {"second image point 11 pixels away: not the same conductor",
         both(bar(60, 3), bar(69, 3)), -1.0f, 0, kUntouched},
        {"first image point 11 pixels away", both(bar(49, 3), bar(80, 3)), -1.0f, 0, kUntouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = runCheck(kCadPair, c.image, c.threshold);
        EXPECT_EQ(out.code, c.code);
        EXPECT_FLOAT_EQ(out.score, c.score);
        EXPECT_EQ(out.cadMarked, barPixels(3));
        EXPECT_EQ(out.imageMarked, barPixels(3));
    }
}

TEST(CheckLineClearance, WiderImageGapIsNoLoss) {
    // The image drawn exactly as the CAD reads a gap of 15 against the CAD's
    // 14 (its first half-width is the truncated local mean). A difference of
    // -1 stays within the slack: no loss, whatever the small threshold.
    const Outcome same = runCheck(kCadPair, kCadPair, 0.05f);
    EXPECT_EQ(same.code, 0);
    EXPECT_FLOAT_EQ(same.score, kUntouched);
    // Much wider: the loss is negative.
    const Outcome wider = runCheck(kCadPair, both(bar(60, 3), bar(85, 3)), -1.0f);
    EXPECT_EQ(wider.code, 23);
    EXPECT_FLOAT_EQ(wider.score, -(20 - 14 - 2) / 14.0f);  // image gap 20, difference -6
}

TEST(CheckLineClearance, WidthTableSetsTheThreshold) {
    // CAD conductor width w = 2 x 3 = 6: the entries wider than 6 are taken
    // while narrower than the best so far; 6 itself is not wider.
    std::vector<float> table;
    for (auto e : {widthEntry(8, 0.5f), widthEntry(7, 0.25f), widthEntry(6, 0.0f),
                   widthEntry(9, 0.9f)})
        table.insert(table.end(), e.begin(), e.end());
    const Draw closer6 = both(bar(60, 3), bar(74, 3));  // ratio 3/14 = 0.214
    const Draw closer7 = both(bar(60, 3), bar(73, 3));  // ratio 4/14 = 0.286
    EXPECT_EQ(runCheck(kCadPair, closer6, 0.1f, table).code, 0);
    EXPECT_EQ(runCheck(kCadPair, closer7, 0.9f, table).code, 23);
    // No entry wider than the conductor: kClearanceNarrowing stays.
    const std::vector<float> narrow = widthEntry(6, 0.9f);
    EXPECT_EQ(runCheck(kCadPair, closer6, 0.1f, narrow).code, 23);
}

TEST(CheckLineClearance, DiagonalGapWeighsTheHalfWidths) {
    // Skeletons on x - y = 0 and x - y = 28: P1 (60, 60), P2 (74, 46), 19.80
    // apart at 45 degrees, c = 0.7071. CAD half-widths 3 count (int)(2.12) = 2
    // each: CAD gap (int)(19.80 - 4) = 15. The image's second conductor on
    // x - y = 20: Q2 (70, 50), 14.14 from Q1; half-widths 2 and 3 count 1 and
    // 2: image gap 11. Loss 4 - 2 = 2 of 15 (unweighted it would be 2 of 13).
    const Outcome out = runCheck(both(diagonalBand(0), diagonalBand(28)),
                                 both(diagonalBand(0), diagonalBand(20)), 0.1f);
    EXPECT_EQ(out.code, 23);
    EXPECT_FLOAT_EQ(out.score, 2.0f / 15.0f);
}

TEST(CheckLineClearance, EquallyNearNeighboursTakeTheFirstInColumnOrder) {
    // Beside the conductor at the centre (skeleton from (60, 60) rightwards),
    // a vertical conductor whose skeleton passes (40, 60) and a horizontal
    // one of half-width 4 through (60, 40), both 20 away. Column order takes
    // the vertical one (column 40 first); the image moves it 6 columns closer:
    // gaps 14 and 9, loss 3 of 14. (Row order would take the horizontal one,
    // which the image leaves in place: no loss.)
    const Draw centre = [](Gray& g) { box(g, 50, 58, 109, 62, 255); };
    const Draw above = [](Gray& g) { box(g, 50, 37, 109, 43, 255); };
    auto vertical = [](int column) {
        return Draw([=](Gray& g) { box(g, column - 2, 10, column + 2, 109, 255); });
    };
    const Outcome out = runCheck(both(centre, both(above, vertical(40))),
                                 both(centre, both(above, vertical(46))), 0.1f);
    EXPECT_EQ(out.code, 23);
    EXPECT_FLOAT_EQ(out.score, 3.0f / 14.0f);
}

TEST(CheckLineClearance, EarlyExits) {
    struct Case {
        const char* name;
        Draw cad, image;
        int cadMarked, imageMarked;
    };
    const Case cases[] = {
        {"empty CAD window: nothing marked", kNone, kCadPair, 0, 0},
        {"one CAD conductor: no second piece", bar(60, 3), kCadPair, barPixels(3), 0},
        {"CAD half-width 26 at the centre", both(bar(60, 26), bar(106, 3)),
         both(bar(60, 26), bar(106, 3)), barPixels(26), 0},
        {"CAD half-width 26 on the neighbour", both(bar(60, 3), bar(92, 26)),
         both(bar(60, 3), bar(92, 26)), barPixels(3), 0},
        {"CAD gap 3 (skeletons 9 apart), whatever the image shows",
         both(bar(60, 3), bar(69, 3)), both(bar(60, 3), bar(67, 3)), barPixels(3), barPixels(3)},
        {"empty image window", kCadPair, kNone, barPixels(3), 0},
        {"image conductors joined: the neighbour lies in the first piece", kCadPair,
         both(kCadPair, [](Gray& g) { box(g, 58, 60, 62, 80, 255); }), barPixels(3),
         2 * barPixels(3) + 5 * 15},
        {"one-pixel image line: its mean half-width truncates to 0", kCadPair,
         both([](Gray& g) { box(g, 10, 60, 109, 60, 255); }, bar(74, 3)), barPixels(3), 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Any ratio would pass this threshold.
        const Outcome out = runCheck(c.cad, c.image, -1.0f);
        EXPECT_EQ(out.code, 0);
        EXPECT_FLOAT_EQ(out.score, kUntouched);
        EXPECT_EQ(out.cadMarked, c.cadMarked);
        EXPECT_EQ(out.imageMarked, c.imageMarked);
    }
}

TEST(CheckLineClearance, HalfWidth25IsMeasured) {
    // The largest CAD half-width that is measured; the image drawn as the CAD
    // gives a difference of -1 (no loss), reported here only because the
    // threshold is negative.
    const Draw pair = both(bar(60, 25), bar(104, 3));
    const Outcome out = runCheck(pair, pair, -1.0f);
    EXPECT_EQ(out.code, 23);
    EXPECT_FLOAT_EQ(out.score, 0.0f);
    EXPECT_EQ(out.imageMarked, barPixels(25));
}

}  // namespace
