/*
 * Checks the 3x3 matrix helpers on matrices small enough to work out by hand. The tests fix the
 * layout, with the translation in elements 6 and 7, and the product order, in which the right-hand
 * factor acts first. They also require that outputs are fully written and that a product may be
 * stored over either of its inputs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "imaging/affine3.h"

namespace {

using namespace imaging;

constexpr double kHalfPi = 1.5707963267948966;

TEST(Affine3, TransformsOverwriteTheirWholeOutput) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double m[9];
    // NaN compares unequal to everything, so an element the function fails to write cannot pass
    // the checks below.
    std::fill(m, m + 9, nan);
    matTranslate3(3.0, 4.0, m);
    const double translation[9] = {1, 0, 0, 0, 1, 0, 3, 4, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m[i], translation[i]) << i;

    std::fill(m, m + 9, nan);
    matRotate3(1e-17, m);  // below DBL_EPSILON: the exact identity
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m[i], identity[i]) << i;
}

TEST(Affine3, ProductsAndMappings) {
    // Each case builds a matrix, maps v through it and expects `want`.
    const struct {
        const char* name;
        std::function<void(double m[9])> build;
        double v[3], want[3];
    } cases[] = {
        {"translate (2, -1)", [](double m[9]) { matTranslate3(2, -1, m); }, {5, 5, 1}, {7, 4, 1}},
        {"rotate pi/2 turns x towards y", [](double m[9]) { matRotate3(kHalfPi, m); },
         {1, 0, 1}, {0, 1, 1}},
        {"translate after identity, out aliasing b",
         [](double m[9]) {
             double t[9];
             matTranslate3(3, 4, t);
             matIdentity3(m);
             matMultiply3(t, m, m);
         },
         {0, 0, 1}, {3, 4, 1}},
        {"rotate after translate",
         [](double m[9]) {
             double r[9];
             matTranslate3(1, 0, m);
             matRotate3(kHalfPi, r);
             matMultiply3(r, m, m);
         },
         {1, 0, 1}, {0, 2, 1}},
        {"translate after rotate, out aliasing a",
         [](double m[9]) {
             double r[9];
             matTranslate3(1, 0, m);
             matRotate3(kHalfPi, r);
             matMultiply3(m, r, m);  // m x r: r applied first
         },
         {1, 0, 1}, {1, 1, 1}},
        {"translate, rotate, translate",
         [](double m[9]) {
             // Traced for (4, 3): the first shift gives (2, 0), the turn by -pi/2 gives (0, -2),
             // and the last shift gives (10, 18).
             double s[9];
             matTranslate3(-2, -3, m);
             matRotate3(-kHalfPi, s);
             matMultiply3(s, m, m);
             matTranslate3(10, 20, s);
             matMultiply3(s, m, m);
         },
         {4, 3, 1}, {10, 18, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double m[9], out[3];
        c.build(m);
        matApply3(out, m, c.v);
        // Doubles near 10 and 18 lie further apart than 1e-15, so those results must be exact; the
        // slack serves the values near 0 and 1.
        for (int r = 0; r < 3; ++r) EXPECT_NEAR(out[r], c.want[r], 1e-15) << r;
    }
}

TEST(Affine3, QuarterTurnLeavesOnlyRoundingInX) {
    double m[9], out[3];
    const double v[3] = {1, 0, 1};
    matRotate3(3.141592653589793 / 2, m);
    matApply3(out, m, v);
    // The double nearest pi/2 is not exactly pi/2, so its cosine is about 6e-17 rather than 0,
    // while its sine rounds to exactly 1.
    EXPECT_LT(std::fabs(out[0]), 1e-16);
    EXPECT_EQ(out[1], 1.0);
    EXPECT_EQ(out[2], 1.0);
}

}  // namespace
