#include "inspection/inspect/first_classifier/enclosed_void_check.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

#include "region_sketch.h"

namespace {

using region_sketch::box;
using region_sketch::Gray;
using region_sketch::plane;
using Draw = std::function<void(Gray&)>;

constexpr int kN = 240;
constexpr float kUntouched = -7.0f;

// A horizontal CAD line over rows 110..130, the image's outermost pixels on
// a vertical normal 20 zoomed pixels apart, its CAD width 10 window pixels.
void horizontalLine(Gray& g) { box(g, 0, 110, kN - 1, 130, 255); }

struct Scene {
    Gray cad = plane(kN), img = plane(kN);
    Gray work = plane(kN, 64);  // stale marks: the check must not rely on the entry content

    Scene(const Draw& drawCad, const Draw& drawImage) {
        drawCad(cad);
        drawImage(img);
    }

    struct Result {
        bool confirmed;
        float score;
    };
    Result run(float threshold, const std::vector<float>& table = {}) {
        float score = kUntouched;
        const bool confirmed = tarvik::checkEnclosedVoid(
            work.data(), cad.data(), img.data(), threshold, &score,
            table.empty() ? nullptr : table.data(), static_cast<int>(table.size() / 9));
        return {confirmed, score};
    }

    // Whether every pixel of the box holds v in the work plane / the image.
    bool workIs(int x0, int y0, int x1, int y1, uint8_t v) const {
        return all(work, x0, y0, x1, y1, v);
    }
    bool imageIs(int x0, int y0, int x1, int y1, uint8_t v) const {
        return all(img, x0, y0, x1, y1, v);
    }

private:
    static bool all(const Gray& g, int x0, int y0, int x1, int y1, uint8_t v) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (g.at(x, y) != v) return false;
        return true;
    }
};

Draw lineWithHoles(std::vector<std::array<int, 4>> holes) {
    return [holes](Gray& g) {
        horizontalLine(g);
        for (const auto& h : holes) box(g, h[0], h[1], h[2], h[3], 0);
    };
}

// One width-table entry: e[0] the CAD width, e[5] the threshold it brings.
std::vector<float> entry(float width, float threshold) {
    std::vector<float> e(9, 0.0f);
    e[0] = width;
    e[5] = threshold;
    return e;
}

std::vector<float> join(std::vector<float> a, const std::vector<float>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(EnclosedVoidCheck, VoidAcrossHorizontalLineAgainstThreshold) {
    // 8 rows high (116..123): extent 8 over an image width of 20.
    const Draw voided = lineWithHoles({{115, 116, 125, 123}});
    struct Case {
        float threshold;
        bool confirmed;
        float score;
    };
    for (const Case c : {Case{0.4f, true, 0.4f}, Case{0.41f, false, kUntouched}}) {
        SCOPED_TRACE(c.threshold);
        Scene s(horizontalLine, voided);
        const Scene::Result r = s.run(c.threshold);
        EXPECT_EQ(r.confirmed, c.confirmed);
        EXPECT_EQ(r.score, c.score);
        EXPECT_TRUE(s.workIs(115, 116, 125, 123, 64));
        EXPECT_EQ(region_sketch::count(s.work, 64), 11 * 8);
        // Filled whether or not the void is confirmed.
        EXPECT_EQ(s.img.pixels, s.cad.pixels);
    }
}

TEST(EnclosedVoidCheck, VoidOnDiagonalLineIsMeasuredAcrossTheLine) {
    // A band |x - y| <= 14 with a void |x - y| <= 2 that runs 80 pixels
    // along it. Across the band the void spans 4 diagonal steps (2.83
    // pixels, extent 3.83); the normal line, stepped with a slope just short
    // of -1, meets the band's outermost pixels at (113, 126) and (127, 114).
    auto band = [](int halfWidth, uint8_t v, int alongReach) {
        return [=](Gray& g) {
            for (int y = 0; y < kN; ++y)
                for (int x = 0; x < kN; ++x)
                    if (std::abs(x - y) <= halfWidth && std::abs(x + y - kN) <= alongReach)
                        g.at(x, y) = v;
        };
    };
    const Draw cad = band(14, 255, 2 * kN);
    const Draw img = [&](Gray& g) {
        cad(g);
        band(2, 0, 40)(g);
    };
    Scene s(cad, img);
    const Scene::Result r = s.run(-1.0f);
    ASSERT_TRUE(r.confirmed);
    EXPECT_NEAR(r.score, 3.83f / std::sqrt(14.0f * 14.0f + 12.0f * 12.0f), 0.005f);
    EXPECT_EQ(s.img.pixels, s.cad.pixels);
}

TEST(EnclosedVoidCheck, LargestEnclosedRegionIsMeasuredAndAllAreFilled) {
    // Two voids on a line over rows 100..140 (image width 40 on a vertical
    // normal): "tall" 3x10 (extent 10), "flat" 25x2 (extent 2). Its score
    // tells which one was measured; the work plane marks it 64.
    using Box = std::array<int, 4>;
    struct Case {
        const char* name;
        Box first, second;  // in scan order
        bool secondIsLargest;
        float score;
    };
    const Case cases[] = {
        {"30 then 50: the 50 replaces the 30", Box{80, 105, 82, 114}, Box{140, 125, 164, 126}, true,
         2.0f / 40.0f},
        {"50 then 30: the 50 stays", Box{140, 105, 164, 106}, Box{80, 120, 82, 129}, false,
         2.0f / 40.0f},
        {"40 and 40: the first stays", Box{80, 105, 83, 114}, Box{140, 125, 159, 126}, false,
         10.0f / 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = [](Gray& g) { box(g, 0, 100, kN - 1, 140, 255); };
        Scene s(line, [&](Gray& g) {
            line(g);
            box(g, c.first[0], c.first[1], c.first[2], c.first[3], 0);
            box(g, c.second[0], c.second[1], c.second[2], c.second[3], 0);
        });
        const Scene::Result r = s.run(-1.0f);
        ASSERT_TRUE(r.confirmed);
        EXPECT_FLOAT_EQ(r.score, c.score);
        const auto& largest = c.secondIsLargest ? c.second : c.first;
        const auto& other = c.secondIsLargest ? c.first : c.second;
        EXPECT_TRUE(s.workIs(largest[0], largest[1], largest[2], largest[3], 64));
        EXPECT_TRUE(s.workIs(other[0], other[1], other[2], other[3], 63));
        EXPECT_EQ(s.img.pixels, s.cad.pixels);
    }
}

TEST(EnclosedVoidCheck, WidthTableEntryReplacesDefaultThreshold) {
    // Ratio 0.4 at a CAD width of 10.
    struct Case {
        const char* name;
        float threshold;
        std::vector<float> table;
        bool confirmed;
    };
    const Case cases[] = {
        {"no table: 0.9 holds", 0.9f, {}, false},
        {"entry just above the width", 0.9f, entry(10.5f, 0.3f), true},
        {"a later, wider entry is not taken", 0.9f, join(entry(10.5f, 0.3f), entry(12.0f, 0.9f)),
         true},
        {"a later, narrower entry is taken", 0.9f, join(entry(12.0f, 0.9f), entry(10.5f, 0.3f)),
         true},
        {"an entry at the width itself is not taken", 0.9f, entry(10.0f, 0.3f), false},
        {"the entry also raises the threshold", 0.3f, entry(10.5f, 0.9f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(horizontalLine, lineWithHoles({{115, 116, 125, 123}}));
        const Scene::Result r = s.run(c.threshold, c.table);
        EXPECT_EQ(r.confirmed, c.confirmed);
        EXPECT_EQ(r.score, c.confirmed ? 0.4f : kUntouched);
    }
}

TEST(EnclosedVoidCheck, NotchOpenToBackgroundIsNeverTheMeasuredVoid) {
    // A notch from the line's top edge (9x16, open) beside a small enclosed
    // void (4x4, extent 4 of 20).
    Scene s(horizontalLine, lineWithHoles({{100, 110, 108, 125}, {130, 118, 133, 121}}));
    const Scene::Result r = s.run(0.0f);
    ASSERT_TRUE(r.confirmed);
    EXPECT_FLOAT_EQ(r.score, 4.0f / 20.0f);
    EXPECT_TRUE(s.workIs(100, 110, 108, 125, 127));
    EXPECT_TRUE(s.imageIs(100, 110, 108, 125, 0));
    EXPECT_TRUE(s.workIs(130, 118, 133, 121, 64));
    EXPECT_TRUE(s.imageIs(130, 118, 133, 121, 255));
}

TEST(EnclosedVoidCheck, DegenerateScenes) {
    // CAD everywhere but two pixels, image only a blob round the first and a
    // pocket round the last pixel of the plane: the one difference region
    // covers the plane up to its last row and column and counts as enclosed
    // (the empty last pixel has no neighbour in it inside the plane); no
    // image lies on the normal through its centre.
    const Draw cadAlmostFull = [](Gray& g) {
        box(g, 0, 0, kN - 1, kN - 1, 255);
        g.at(70, 70) = 0;
        g.at(kN - 1, kN - 1) = 0;
    };
    const Draw blobAndPocket = [](Gray& g) {
        box(g, 68, 68, 72, 72, 255);
        box(g, kN - 2, kN - 2, kN - 1, kN - 1, 255);
        g.at(kN - 1, kN - 1) = 0;
    };
    const Draw full = [](Gray& g) { box(g, 0, 0, kN - 1, kN - 1, 255); };
    const Draw fullButLast = [&](Gray& g) {
        full(g);
        g.at(kN - 1, kN - 1) = 0;
    };
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        Draw cad, img;
        float threshold;
        bool confirmed;
        float score;  // NAN: a large negative score
        Draw imageAfter;
    };
    const Case cases[] = {
        {"no difference: not confirmed", horizontalLine, horizontalLine, 0.0f, false, kUntouched,
         horizontalLine},
        {"no difference: the negative extent passes a negative threshold", horizontalLine,
         horizontalLine, -1e12f, true, NAN, horizontalLine},
        {"no image on the normal line: infinite ratio", cadAlmostFull, blobAndPocket, 1e30f, true,
         inf, fullButLast},
        {"no CAD edge in the central square: filled, not confirmed", full,
         [&](Gray& g) {
             full(g);
             box(g, 110, 110, 129, 129, 0);
         },
         -1e12f, false, kUntouched, full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(c.cad, c.img);
        const Scene::Result r = s.run(c.threshold);
        EXPECT_EQ(r.confirmed, c.confirmed);
        if (std::isnan(c.score))
            EXPECT_LT(r.score, -1e7f);
        else
            EXPECT_EQ(r.score, c.score);
        Gray expected = plane(kN);
        c.imageAfter(expected);
        EXPECT_EQ(s.img.pixels, expected.pixels);
    }
}

}  // namespace
