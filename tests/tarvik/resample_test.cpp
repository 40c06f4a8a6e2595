/*
 * Checks cubicKernel, sampleBicubicGray8, shiftGray and resizeGrayBilinear by exact byte values.
 * Expected values come from sums worked by hand, from pixels of the source image, or from a plain
 * per-pixel version of the same arithmetic. Images carry a width and a stride, and many tests make
 * the stride larger so that confusing the two changes the result. Comparing the whole pixels
 * vector covers the row padding too: shiftGray overwrites it with the fill, while the resize
 * leaves it as it was.
 */
#include "imaging/resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/numeric.h"
#include "support/gray_image.h"

namespace {

using testing_support::Gray;
using testing_support::randomGray;

// The weights follow the cubic with a = -0.5: for t = 0.5, 1.5 * 0.125 - 2.5 * 0.25 + 1 = 0.5625,
// and for t = 1.5, -0.5 * 3.375 + 2.5 * 2.25 - 6 + 2 = -0.0625. These values are exact in binary,
// so plain equality can be used.
TEST(CubicKernel, KnownWeights) {
    struct Case {
        float t, weight;
    };
    const Case cases[] = {{0.0f, 1.0f},      {1.0f, 0.0f},    {-1.0f, 0.0f},    {2.0f, 0.0f},
                          {-2.0f, 0.0f},     {0.5f, 0.5625f}, {-0.5f, 0.5625f}, {1.5f, -0.0625f},
                          {-1.5f, -0.0625f}, {2.5f, 0.0f},    {-100.0f, 0.0f}};
    for (const Case& c : cases) EXPECT_EQ(imaging::cubicKernel(c.t), c.weight) << "t = " << c.t;
}

// Samples one position and returns the byte. The output starts at 77, so a call that writes
// nothing shows up as 77 and not as a random value.
uint8_t bicubic(const Gray& g, float x, float y) {
    uint8_t out = 77;
    imaging::sampleBicubicGray8(&out, g.data(), g.width, g.stride, g.height, x, y);
    return out;
}

TEST(SampleBicubic, IntegerPositionsInsideReturnThePixel) {
    const Gray g = randomGray(12, 15, 10, 3);
    // The kernel reaches two pixels to either side, so a margin of 2 keeps the whole neighbourhood
    // inside the image. At a whole position the kernel is 1 at the pixel itself and 0 at distances
    // 1 and 2, which leaves exactly that pixel.
    for (int y = 2; y < g.height - 2; ++y)
        for (int x = 2; x < g.width - 2; ++x)
            EXPECT_EQ(bicubic(g, float(x), float(y)), g.at(x, y)) << x << "," << y;
}

TEST(SampleBicubic, FractionalPositionsFollowARampExactly) {
    // Cubic convolution with a = -0.5 reproduces a linear ramp; values are truncated.
    Gray g(12, 12, 12);
    // The largest value is 10 * 11 + 3 * 11 = 143, so the ramp never wraps in a byte and stays
    // linear over the whole image.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) g.at(x, y) = uint8_t(10 * x + 3 * y);
    // Truncation is visible here: the sum is 64.5 and the result is 64, where rounding half up
    // would give 65.
    EXPECT_EQ(bicubic(g, 5.25f, 4.0f), 64);   // 52.5 + 12
    EXPECT_EQ(bicubic(g, 5.5f, 4.5f), 68);    // 55 + 13.5
    EXPECT_EQ(bicubic(g, 7.75f, 6.25f), 96);  // 77.5 + 18.75
}

TEST(SampleBicubic, OvershootIsClampedNotWrapped) {
    Gray rising(10, 10, 10, 0), falling(10, 10, 10, 255);
    // At x = 4.5 the columns 3 to 6 weigh -0.0625, 0.5625, 0.5625 and -0.0625. The rising image
    // gives 255 * -0.0625 = -15.9 and the falling one 255 * 1.0625 = 270.9. A bare cast to a byte
    // could turn 270 into 14, so both have to be limited before the conversion.
    for (int y = 0; y < 10; ++y) {
        rising.at(6, y) = 255;  // 0 0 0 255 around x = 4.5: undershoots below 0
        falling.at(6, y) = 0;   // 255 255 255 0: overshoots above 255
        rising.at(7, y) = 255;
        falling.at(7, y) = 0;
    }
    EXPECT_EQ(bicubic(rising, 4.5f, 5.0f), 0);
    EXPECT_EQ(bicubic(falling, 4.5f, 5.0f), 255);
}

TEST(SampleBicubic, NearTheEdgeTakesTheTruncatedClampedPixel) {
    const Gray g = randomGray(10, 10, 12, 8);
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x, y;
        int px, py;
    };
    // One coordinate near an edge is enough to drop the interpolation for both: (8.6, 5.0) gives
    // pixel (8, 5) and (3.0, 11.9) gives (3, 11). The huge, infinite and NaN positions matter
    // because C++ does not define converting them to int, so the limits have to be applied while
    // the value is still a float. NaN ends at index 0.
    const Case cases[] = {{1.9f, 10.0f, 1, 10},   {8.6f, 5.0f, 8, 5},         {-0.7f, 3.2f, 0, 3},
                          {-50.0f, -50.0f, 0, 0}, {3.0f, 11.9f, 3, 11},       {1e30f, 4.0f, 9, 4},
                          {4.0f, inf, 4, 11},     {std::nanf(""), 2.5f, 0, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(bicubic(g, c.x, c.y), g.at(c.px, c.py)) << c.x << "," << c.y;
}

TEST(SampleBicubic, EmptyImageWritesNothing) {
    const Gray g = randomGray(4, 4, 4, 1);
    uint8_t out = 77;
    // Width 0 and then height 0: either one alone must leave the output at 77.
    imaging::sampleBicubicGray8(&out, g.data(), 0, 4, 4, 1.0f, 1.0f);
    imaging::sampleBicubicGray8(&out, g.data(), 4, 4, 0, 1.0f, 1.0f);
    EXPECT_EQ(out, 77);
}

// Returns stride bytes, not width bytes, so the comparisons below include the padding. The offset
// is computed as ptrdiff_t because it is an iterator distance.
std::vector<uint8_t> row(const Gray& g, int y) {
    return std::vector<uint8_t>(g.pixels.begin() + ptrdiff_t(y) * g.stride,
                                g.pixels.begin() + ptrdiff_t(y + 1) * g.stride);
}

TEST(ShiftGray, HalfPixelExtrapolatesAtTheLeftAndSaturates) {
    Gray g(3, 3, 1);
    g.pixels = {0, 100, 100};
    // Pixel x samples x - 0.5, so pixel 1 is (0 + 100) / 2 = 50 and pixel 2 is (100 + 100) / 2 =
    // 100. The fill 9 appears nowhere: half a pixel outside is still extrapolated from the two
    // nearest pixels.
    imaging::shiftGray(g.data(), 3, 3, 1, 0.5f, 0.0f, 9);
    // The first pixel samples -0.5: 0 * 1.5 + 100 * -0.5 = -50, saturated to 0.
    EXPECT_EQ(g.pixels, (std::vector<uint8_t>{0, 50, 100}));
}

TEST(ShiftGray, WholePixelShiftsFillWhatComesIn) {
    Gray g(5, 7, 3);
    // The value tells where a pixel came from: 13 can only be row 1, column 2.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) g.at(x, y) = uint8_t(10 * y + x + 1);
    Gray right = g;
    imaging::shiftGray(right.data(), 5, 7, 3, 2.0f, 0.0f, 7);
    EXPECT_EQ(row(right, 1), (std::vector<uint8_t>{7, 7, 11, 12, 13, 7, 7}));  // padding is fill

    // A shift of (-1, -1) reads from (x + 1, y + 1). Row 0 therefore shows 12 to 15 from old row
    // 1, its last column has no source, and row 2 has no source row at all.
    Gray up = g;
    imaging::shiftGray(up.data(), 5, 7, 3, -1.0f, -1.0f, 7);
    EXPECT_EQ(row(up, 0), (std::vector<uint8_t>{12, 13, 14, 15, 7, 7, 7}));
    EXPECT_EQ(row(up, 1), (std::vector<uint8_t>{22, 23, 24, 25, 7, 7, 7}));
    EXPECT_EQ(row(up, 2), (std::vector<uint8_t>(7, 7)));
}

// Whole shifts (-0 among them) up to past every edge, each way: pixel (x, y)
// takes the old pixel at (x - dx, y - dy) where there is one; the rest and
// the row padding become fill.
TEST(ShiftGray, WholeShiftsMoveThePixels) {
    const int w = 9, stride = 12, h = 7;
    const Gray original = randomGray(w, stride, h, 4);
    // The values step across the point where nothing is left: with a width of 9, a shift of 8
    // keeps one column and a shift of 9 keeps none. The same holds for 6 and 7 against the height
    // of 7.
    for (const float dx : {-10.0f, -9.0f, -8.0f, -3.0f, -0.0f, 1.0f, 8.0f, 9.0f, 11.0f})
        for (const float dy : {-7.0f, -6.0f, -2.0f, 0.0f, 1.0f, 6.0f, 7.0f}) {
            SCOPED_TRACE(::testing::Message() << dx << ", " << dy);
            // shiftGray works in place, so each pair of shifts needs a fresh copy.
            Gray g = original;
            imaging::shiftGray(g.data(), w, stride, h, dx, dy, 3);
            // Starting from the fill value 3 makes the padding and the uncovered pixels right
            // already; the loop only has to place pixels that have a source.
            Gray expected(w, stride, h, 3);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int sx = x - int(dx), sy = y - int(dy);
                    if (sx >= 0 && sx < w && sy >= 0 && sy < h) expected.at(x, y) = original.at(sx, sy);
                }
            EXPECT_EQ(g.pixels, expected.pixels);
        }
}

TEST(ShiftGray, FractionalShiftBlendsFourPixels) {
    Gray g(2, 2, 2);
    g.pixels = {0, 100, 200, 40};
    // Pixel (1, 1) samples (0.5, 0.5): (0 + 100 + 200 + 40) / 4; the right
    // column and bottom row repeat, the rest comes from -0.5 positions.
    imaging::shiftGray(g.data(), 2, 2, 2, 0.5f, 0.5f, 3);
    EXPECT_EQ(g.at(1, 1), 85);
    // The position (-0.5, -0.5) weighs the pixels 2.25, -0.75, -0.75 and 0.25: -75 - 150 + 10 =
    // -215, which saturates to 0.
    EXPECT_EQ(g.at(0, 0), 0);  // extrapolated to a negative value
}

TEST(ShiftGray, UnrepresentableShiftsGiveFill) {
    // The bad value is tried on one axis at a time with 0 on the other, so each axis has to be
    // checked by itself. 24 is 6 columns times 4 rows.
    for (float d : {1e30f, -1e30f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
        Gray g = randomGray(6, 6, 4, 2);
        imaging::shiftGray(g.data(), 6, 6, 4, d, 0.0f, 5);
        EXPECT_EQ(g.pixels, std::vector<uint8_t>(24, 5)) << d;
        g = randomGray(6, 6, 4, 2);
        imaging::shiftGray(g.data(), 6, 6, 4, 0.0f, d, 5);
        EXPECT_EQ(g.pixels, std::vector<uint8_t>(24, 5)) << d;
    }
}

TEST(ResizeGrayBilinear, TwoByTwoToThreeByThree) {
    Gray src(2, 2, 2);
    src.pixels = {0, 100, 200, 50};
    // The stride of 4 leaves one padding byte in each row. It starts at 99 and must still be 99
    // afterwards.
    Gray dst(3, 4, 3, 99);
    imaging::resizeGrayBilinear(dst.data(), 3, 4, 3, src.data(), 2, 2, 2);
    EXPECT_EQ(dst.pixels, (std::vector<uint8_t>{0, 50, 100, 99,   //
                                                100, 87, 75, 99,  // 350 / 4 = 87.5
                                                200, 125, 50, 99}));
}

// The resize as its recipe reads, one pixel at a time.
Gray resizedPixelByPixel(const Gray& src, int w, int stride, int h, uint8_t padding) {
    // Works out both source positions again for each pixel. The caller must pass w and h of at
    // least 2, because the steps below divide by w - 1 and h - 1.
    Gray dst(w, stride, h, padding);
    for (int y = 0; y < h; ++y) {
        const float sy = float(y) / float(h - 1) * float(src.height - 1);
        // The last row maps to src.height - 1 exactly, so iy + 1 would point below the image.
        // Limiting it repeats the last row, and the weight fy is 0 there anyway.
        const int iy = std::min(int(sy), src.height - 1), iy1 = std::min(iy + 1, src.height - 1);
        const float fy = sy - float(iy), gy = 1.0f - fy;
        for (int x = 0; x < w; ++x) {
            const float sx = float(x) / float(w - 1) * float(src.width - 1);
            const int ix = std::min(int(sx), src.width - 1), ix1 = std::min(ix + 1, src.width - 1);
            const float fx = sx - float(ix), gx = 1.0f - fx;
            // The order of the products and sums is part of the recipe. The result is truncated to
            // a byte and compared exactly, so a different order could round a sum to the other
            // side of a whole number and change the byte by 1.
            const float v = ((float(src.at(ix, iy1)) * (gx * fy) + float(src.at(ix, iy)) * (gx * gy)) +
                             float(src.at(ix1, iy)) * (gy * fx)) +
                            float(src.at(ix1, iy1)) * (fy * fx);
            dst.at(x, y) = imaging::saturateToByte(v);
        }
    }
    return dst;
}

// Enlargements (the zoom's 120 to 240 among them), reductions and mixed
// ones agree with the pixel-by-pixel recipe.
TEST(ResizeGrayBilinear, RowsAndColumnsWorkedOutOnceAgreeWithTheRecipe) {
    // Source width and height, then destination width and height. 5x40 to 33x3 enlarges one axis
    // and reduces the other, and 31x17 to itself must map pixels onto themselves.
    const struct {
        int sw, sh, dw, dh;
    } cases[] = {{120, 120, 240, 240}, {2, 2, 9, 5}, {61, 43, 7, 7}, {5, 40, 33, 3}, {31, 17, 31, 17}};
    unsigned seed = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
        // Source and destination get different padding, 3 and 2 bytes, so using one stride for the
        // other, or a width for a stride, reads or writes the wrong pixels.
        const Gray src = randomGray(c.sw, c.sw + 3, c.sh, seed++);
        Gray dst(c.dw, c.dw + 2, c.dh, 99);
        imaging::resizeGrayBilinear(dst.data(), c.dw, dst.stride, c.dh, src.data(), c.sw, src.stride, c.sh);
        EXPECT_EQ(dst.pixels, resizedPixelByPixel(src, c.dw, dst.stride, c.dh, 99).pixels);
    }
}

TEST(ResizeGrayBilinear, TooSmallDoesNothing) {
    const Gray src = randomGray(4, 4, 4, 5);
    for (int dw : {1, 3})
        for (int dh : {1, 3}) {
            // 3 by 3 is the one combination large enough to be resized; in the other three at
            // least one side is 1.
            if (dw == 3 && dh == 3) continue;
            Gray dst(3, 3, 3, 9);
            imaging::resizeGrayBilinear(dst.data(), dw, 3, dh, src.data(), 4, 4, 4);
            EXPECT_EQ(dst.pixels, std::vector<uint8_t>(9, 9));
        }
    Gray dst(3, 3, 3, 9);
    // A source with only one row is refused as well, though the destination size is fine.
    imaging::resizeGrayBilinear(dst.data(), 3, 3, 3, src.data(), 4, 4, 1);
    EXPECT_EQ(dst.pixels, std::vector<uint8_t>(9, 9));
}

TEST(ResizeGrayBilinear, ReductionKeepsCornersAndTruncates) {
    const Gray src = randomGray(61, 64, 43, 11);
    Gray dst(7, 8, 7, 99);
    imaging::resizeGrayBilinear(dst.data(), 7, 8, 7, src.data(), 61, 64, 43);
    // The first and last destination pixels map onto the first and last source pixels, since 6 / 6
    // * 60 = 60 and 6 / 6 * 42 = 42. No averaging over the skipped pixels takes place, so a
    // position that falls on a source pixel returns it unchanged.
    EXPECT_EQ(dst.at(0, 0), src.at(0, 0));
    EXPECT_EQ(dst.at(6, 0), src.at(60, 0));
    EXPECT_EQ(dst.at(0, 6), src.at(0, 42));
    EXPECT_EQ(dst.at(6, 6), src.at(60, 42));
    // (3, 3) maps to (3 / 6 * 60, 3 / 6 * 42) = (30, 21) exactly.
    EXPECT_EQ(dst.at(3, 3), src.at(30, 21));
    for (int y = 0; y < 7; ++y) EXPECT_EQ(dst.at(7, y), 99);
}

}  // namespace
