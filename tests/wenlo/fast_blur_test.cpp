/*
 * Runs FastBlurGray8 in place on gray images and compares the result with a slow per-pixel mean,
 * with hand-worked values, and with the untouched input for arguments that must have no effect.
 * Apart from three single pixels worked by hand, the comparisons take in the whole pixel buffer,
 * so a write into the padding between rows fails them too. The last test, skipped on processors
 * without AVX2, feeds the same row to the scalar and AVX2 integral-row builders and expects equal
 * results.
 */
#include "codereader/fast_blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "base/cpu_features.h"
#include "support/gray_image.h"
#include "wenlo.h"

namespace {

using testing_support::Gray;

// The clipped-window mean, rounded down, computed pixel by pixel.
Gray naiveBoxMean(const Gray& in, int radius) {
    Gray out = in;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            int64_t sum = 0, count = 0;
            // The largest radius used is 1 << 30, so y + radius still fits an int for these image
            // sizes.
            for (int v = std::max(0, y - radius); v <= std::min(in.height - 1, y + radius); ++v)
                for (int u = std::max(0, x - radius); u <= std::min(in.width - 1, x + radius);
                     ++u) {
                    sum += in.at(u, v);
                    ++count;
                }
            out.at(x, y) = static_cast<uint8_t>(sum / count);
        }
    return out;
}

void blur(Gray& image, int radius) {
    FastBlurGray8(image.data(), image.width, image.stride, image.height, radius);
}

TEST(FastBlurGray8, MatchesTheClippedWindowMeanOnRandomImages) {
    struct Size {
        int width, stride, height;
    };
    const Size sizes[] = {{1, 1, 1},    {1, 4, 9},    {9, 9, 1},  {2, 2, 2},
                          {17, 23, 11}, {40, 40, 31}, {64, 71, 3}};
    std::mt19937 rng(7);
    for (const auto& s : sizes)
        for (int radius : {1, 2, 3, 5, 8, 20, 100, 1 << 30}) {
            // Each combination draws its own seed, and the fixed start value 7 repeats the same
            // seeds on every run.
            const Gray input = testing_support::randomGray(s.width, s.stride, s.height, rng());
            Gray image = input;
            blur(image, radius);
            const Gray expected = naiveBoxMean(input, radius);  // keeps the padding as it was
            ASSERT_EQ(image.pixels, expected.pixels)
                << s.width << "x" << s.height << " stride " << s.stride << " radius " << radius;
        }
}

TEST(FastBlurGray8, WorkedValues) {
    // Radius 1: corner over 2x2, edge over 2x3, inside over 3x3.
    Gray image(3, 3, 3);
    const uint8_t values[9] = {255, 200, 100, 90, 180, 150, 50, 252, 0};  // sum 1277
    std::copy(values, values + 9, image.pixels.begin());
    blur(image, 1);
    EXPECT_EQ(image.at(1, 1), 141);                                     // 1277 / 9 = 141.9
    EXPECT_EQ(image.at(0, 0), (255 + 200 + 90 + 180) / 4);              // corner
    // 975 / 6 is 162.5 and 162 is expected, so rounding to nearest would fail here.
    EXPECT_EQ(image.at(1, 0), (255 + 200 + 100 + 90 + 180 + 150) / 6);  // edge

    Gray uniform(13, 16, 7, 77);
    for (int radius : {1, 4, 50}) {
        // Later radii blur the result of earlier ones, which must still be 77 throughout.
        blur(uniform, radius);
        EXPECT_EQ(uniform.pixels, Gray(13, 16, 7, 77).pixels);
    }
}

TEST(FastBlurGray8, ARadiusBelowOneOrAnUnusableImageChangesNothing) {
    const Gray input = testing_support::randomGray(8, 8, 8, 3);
    for (int radius : {0, -1, -1000}) {
        Gray image = input;
        blur(image, radius);
        EXPECT_EQ(image.pixels, input.pixels);
    }
    Gray image = input;
    FastBlurGray8(image.data(), 0, 8, 8, 2);
    FastBlurGray8(image.data(), 8, 8, 0, 2);
    FastBlurGray8(image.data(), 8, 7, 8, 2);  // stride shorter than a row
    FastBlurGray8(nullptr, 8, 8, 8, 2);
    EXPECT_EQ(image.pixels, input.pixels);
}

}  // namespace

namespace {

TEST(FastBlurGray8, VectorAndScalarIntegralRowsAgree) {
    if (!imaging::cpuRuns(imaging::CpuLevel::Avx2)) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 rng(21);
    for (int width : {1, 7, 8, 9, 15, 16, 17, 63, 1000}) {
        const Gray row = testing_support::randomGray(width, width, 1, rng());
        std::vector<double> above(width);
        // Whole numbers this small add exactly in a double, so both builders must agree to the
        // last bit whatever order they add in.
        for (auto& a : above) a = static_cast<double>(rng() % 100000000);
        // Null stands for a row with nothing above it. The casts give both list entries one type,
        // without which the loop's list would not compile.
        for (const double* up :
             {static_cast<const double*>(nullptr), static_cast<const double*>(above.data())}) {
            // Different fill values make an entry that neither builder wrote show up as a
            // mismatch.
            std::vector<double> scalar(width, -1), vector(width, -2);
            wenlo::buildIntegralRowScalar(row.data(), up, scalar.data(), width);
            wenlo::buildIntegralRowAvx2(row.data(), up, vector.data(), width);
            EXPECT_EQ(vector, scalar) << width;
        }
    }
}

}  // namespace
