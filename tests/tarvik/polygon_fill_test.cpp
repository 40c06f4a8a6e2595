/*
 * Checks the point-in-polygon test and the polygon fill against tables of shapes, many of them
 * reaching past the image. The fill cases describe the expected result as a rule on x and y, and
 * the loop compares every byte of the target with it, padding included. Pixels on a drawn outline
 * keep their old value; only the interior is filled.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "inspection/masks/fill_polygon.h"
#include "inspection/masks/point_in_polygon.h"
#include "support/gray_image.h"

namespace {

using testing_support::Gray;
using tarvik::fillPolygon;
using tarvik::pointInPolygon;

// The two values differ from each other and from the 0x33 in the work image, so a work byte copied
// to the target shows up as a mismatch.
constexpr uint8_t kUntouched = 0x6D;
constexpr uint8_t kValue = 0xE1;

// Vertices are flat x, y pairs, and the last one joins back to the first without being repeated.
const std::vector<int32_t> kSquare = {0, 0, 10, 0, 10, 10, 0, 10};
// A U: the notch x 7..12, y 7..17 opens downwards.
const std::vector<int32_t> kConcave = {2, 2, 17, 2, 17, 17, 12, 17, 12, 7, 7, 7, 7, 17, 2, 17};

int vertexCount(const std::vector<int32_t>& pts) { return static_cast<int>(pts.size() / 2); }

// Both vertex orders must give the same answer. A vertex itself counts as outside, while a point
// 0.01 away from it on the inner side counts as inside.
TEST(PointInPolygon, WindingAngleTable) {
    const std::vector<int32_t> clockwise = {0, 0, 0, 10, 10, 10, 10, 0};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        const std::vector<int32_t>* pts;
        double x, y;
        bool inside;
    } cases[] = {
        {"square centre", &kSquare, 5, 5, true},
        {"square, reversed order", &clockwise, 5, 5, true},
        {"outside the square", &kSquare, 15, 5, false},
        {"on a vertex", &kSquare, 0, 0, false},
        {"near a vertex, inside", &kSquare, 0.01, 0.01, true},
        {"concave arm", &kConcave, 4, 12, true},
        {"concave notch", &kConcave, 9.5, 12, false},
        {"concave top bar", &kConcave, 9.5, 4, true},
        {"not a number", &kSquare, nan, 5, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pointInPolygon(c.x, c.y, vertexCount(*c.pts), c.pts->data()), c.inside)
            << c.name;
    }
    // A count of 0 gives false even though the array holds a square around the point.
    EXPECT_FALSE(pointInPolygon(5, 5, 0, kSquare.data()));
}

// fillPolygon on a 20x20 target with 3 bytes of row padding, pre-filled with
// kUntouched. `inside` says which pixels must become kValue; every other byte
// (padding included) must stay, unless `wholeBuffer` says every byte changes.
TEST(FillPolygon, ClippedFillTable) {
    constexpr int W = 20, S = 23, H = 20;
    // hi - lo does not fit in int32, so edges between such vertices need wider arithmetic.
    const int32_t lo = INT32_MIN, hi = INT32_MAX;
    const struct {
        const char* name;
        std::vector<int32_t> pts;
        std::function<bool(int x, int y)> inside;
        bool wholeBuffer;
    } cases[] = {
        // Outline pixels: column 2, row 2 and the diagonal x + y = 19.
        {"triangle inside, outline kept",
         {2, 2, 17, 2, 2, 17},
         [](int x, int y) { return x > 2 && y > 2 && x + y < 19; },
         false},
        {"concave",
         kConcave,
         [](int x, int y) {
             // The notch's walls are outline pixels and stay untouched, so the excluded block
             // includes them: (9, 6) is filled, (9, 7) is not.
             return x >= 3 && x <= 16 && y >= 3 && y <= 16 && !(x >= 7 && x <= 12 && y >= 7);
         },
         false},
        {"partly outside, drawn edges at x = 10 and y = 10",
         {-10, -10, 10, -10, 10, 10, -10, 10},
         [](int x, int y) { return x < 10 && y < 10; },
         false},
        {"band with vertices at the int32 limits", {lo, 5, hi, 5, hi, 10, lo, 10},
         [](int, int y) { return y > 5 && y < 10; }, false},
        {"contains the image, no edge crosses it", {-5, -5, 30, -5, 30, 30, -5, 30},
         [](int, int) { return true; }, true},
        {"contains the image, far vertices", {lo, lo, hi, lo, 0, hi},
         [](int, int) { return true; }, true},
        {"wholly outside", {30, 30, 40, 30, 40, 40}, [](int, int) { return false; }, false},
        // The edge (15, -10)-(30, 5) spans the image's rows and columns, but
        // its line passes the corner (19, 0) by: it must not count as drawn.
        {"contains the image, an edge's line passes a corner",
         {-5, -5, 15, -10, 30, 5, 30, 30, -5, 30}, [](int, int) { return true; }, true},
        {"all vertices on one pixel", {4, 4, 4, 4, 4, 4}, [](int, int) { return false; }, false},
        {"two vertices", {0, 0, 19, 19}, [](int, int) { return false; }, false},
    };
    // Two entries per image pixel, 800 in all. The cases share it without a reset, so a fill must
    // not depend on its old content.
    std::vector<int16_t> stack(2 * W * H);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Gray target(W, S, H, kUntouched), work(W, S, H, 0x33);
        fillPolygon(stack.data(), work.data(), target.data(), W, S, H, c.pts.data(),
                    vertexCount(c.pts), kValue);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < S; ++x) {
                // x runs to 22, so the padding columns 20 to 22 are checked as well; they change
                // only in the wholeBuffer cases.
                const bool set = c.wholeBuffer || (x < W && c.inside(x, y));
                ASSERT_EQ(target.at(x, y), set ? kValue : kUntouched) << x << "," << y;
            }
    }
}

}  // namespace
