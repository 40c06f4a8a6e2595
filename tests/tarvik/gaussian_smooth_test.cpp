/*
 * Checks the in-place Gaussian smoothing of 16-bit grey images against a plain reference and
 * against the spread of a single bright pixel. Plane16 owns the pixels with their row padding and
 * passes them to the tested function; referenceSmooth does the same work on a copy, rows first and
 * columns second. The two must match exactly, so the reference has to cut values to integers at
 * the same steps as the function.
 */
#include "imaging/gaussian_smooth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

struct Plane16 {
    // strideElements counts uint16_t elements, padding included, while the tested function takes
    // bytes, hence the factor 2 in smooth. The random fill covers the padding too.
    int width, strideElements, height;
    std::vector<uint16_t> pixels;
    Plane16(int w, int s, int h, unsigned seed)
        : width(w), strideElements(s), height(h), pixels(size_t(s) * h) {
        std::mt19937 rng(seed);
        for (auto& p : pixels) p = uint16_t(rng());
    }
    uint16_t& at(int x, int y) { return pixels[size_t(y) * strideElements + x]; }
    void smooth(float sigma) {
        imaging::gaussianSmoothGray16(pixels.data(), width, 2 * strideElements, height, sigma);
    }
};

// The smoothing as plainly written, one output at a time.
void referenceSmooth(Plane16& p, float sigma) {
    const float s = std::min(sigma, 40.0f);
    // The taps reach ceil(3 * sigma) pixels to each side: sigma 2 gives 13 taps, 0.3 gives 3 and
    // the cap of 40 gives 241.
    const int n = int(std::ceil(3.0f * s) * 2.0f + 1.0f), half = n / 2;
    std::vector<double> w(static_cast<size_t>(n));
    double sum = 0, total = 0;
    for (int d = -half; d <= half; ++d)
        sum += w[size_t(d + half)] = std::exp(-double(d * d) / (2.0 * double(s * s)));
    // The divided weights add up to 1 only within rounding, so the sums below are divided by
    // total. As the results are truncated, even a last-bit difference can change a pixel.
    for (double& v : w) total += v /= sum;
    std::vector<uint16_t> t(size_t(p.width) * p.height);
    auto cx = [&](int x) { return std::clamp(x, 0, p.width - 1); };
    auto cy = [&](int y) { return std::clamp(y, 0, p.height - 1); };
    // Taps beyond an edge read the edge pixel again. This pass fills t, which has no padding, with
    // truncated values before the column pass reads them; a single two-dimensional sum would round
    // differently.
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            double a = 0;
            for (int d = -half; d <= half; ++d) a += w[size_t(d + half)] * p.at(cx(x + d), y);
            t[size_t(y) * p.width + x] = uint16_t(a / total);
        }
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            double a = 0;
            for (int d = -half; d <= half; ++d)
                a += w[size_t(d + half)] * t[size_t(cy(y + d)) * p.width + x];
            p.at(x, y) = uint16_t(a / total);
        }
}

TEST(GaussianSmoothGray16, MatchesThePlainFilter) {
    struct Case {
        int w, s, h;
        float sigma;
    };
    // Some kernels are far wider than their image: sigma 40 puts 241 taps on 40 pixels.
    const Case cases[] = {{30, 30, 30, 2.0f},  {1, 1, 1, 1.0f},    {1, 2, 17, 2.0f},
                          {17, 17, 1, 0.7f},   {33, 37, 21, 0.3f}, {50, 50, 45, 7.5f},
                          {40, 41, 40, 40.0f}, {64, 64, 3, 13.0f}};
    unsigned seed = 1;
    for (const Case& c : cases) {
        Plane16 got(c.w, c.s, c.h, seed++);
        Plane16 want = got;
        got.smooth(c.sigma);
        referenceSmooth(want, c.sigma);
        ASSERT_EQ(got.pixels, want.pixels) << c.w << "x" << c.h << " sigma " << c.sigma;
    }
}

TEST(GaussianSmoothGray16, ImpulseSpreadsOverThirteenTapsForSigmaTwo) {
    Plane16 p(30, 30, 30, 0);
    std::fill(p.pixels.begin(), p.pixels.end(), 0);
    // Six pixels away along an axis about 26 of the 60000 remain after both truncations, enough to
    // tell a tap there from none.
    p.at(15, 15) = 60000;
    p.smooth(2.0f);
    // Half width 6: the taps reach 6 pixels along each axis, not 7.
    EXPECT_GT(p.at(21, 15), 0);
    EXPECT_GT(p.at(9, 15), 0);
    EXPECT_GT(p.at(15, 21), 0);
    EXPECT_GT(p.at(15, 9), 0);
    EXPECT_EQ(p.at(22, 15), 0);
    EXPECT_EQ(p.at(8, 15), 0);
    EXPECT_EQ(p.at(15, 22), 0);
    EXPECT_EQ(p.at(15, 8), 0);
    EXPECT_EQ(p.at(16, 15), p.at(14, 15));
    EXPECT_LT(p.at(15, 15), 60000);
    EXPECT_GT(p.at(15, 15), p.at(16, 15));
}

TEST(GaussianSmoothGray16, SigmaIsClampedToForty) {
    Plane16 a(300, 300, 3, 7);
    Plane16 b = a;
    a.smooth(100.0f);
    b.smooth(40.0f);
    EXPECT_EQ(a.pixels, b.pixels);
    // 241 taps: an impulse reaches 120 pixels along the row and no further.
    Plane16 p(300, 300, 1, 0);
    std::fill(p.pixels.begin(), p.pixels.end(), 0);
    // At 120 pixels the weight is about 1.1e-4, which leaves roughly 7 of 65535, so the last
    // pixels reached are 150 + 120 = 270 and 150 - 120 = 30.
    p.at(150, 0) = 65535;
    p.smooth(100.0f);
    EXPECT_GT(p.at(270, 0), 0);
    EXPECT_EQ(p.at(271, 0), 0);
    EXPECT_GT(p.at(30, 0), 0);
    EXPECT_EQ(p.at(29, 0), 0);
}

TEST(GaussianSmoothGray16, NoOpCases) {
    const Plane16 original(12, 13, 9, 3);
    const float tiny = 1e-30f;  // s * s underflows: the centre weight would be 0 / 0
    for (float sigma : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), tiny}) {
        Plane16 p = original;
        p.smooth(sigma);
        EXPECT_EQ(p.pixels, original.pixels) << sigma;
    }
    Plane16 p = original;
    // Twelve pixels need 24 bytes and the real stride is 26. The five calls share one plane, so
    // the comparison after them covers each.
    imaging::gaussianSmoothGray16(p.pixels.data(), 12, 25, 9, 2.0f);  // odd byte stride
    imaging::gaussianSmoothGray16(p.pixels.data(), 12, 22, 9, 2.0f);  // shorter than a row
    imaging::gaussianSmoothGray16(p.pixels.data(), 0, 26, 9, 2.0f);
    imaging::gaussianSmoothGray16(p.pixels.data(), 12, 26, 0, 2.0f);
    imaging::gaussianSmoothGray16(nullptr, 12, 26, 9, 2.0f);
    EXPECT_EQ(p.pixels, original.pixels);
}

TEST(GaussianSmoothGray16, PaddingIsLeftAlone) {
    // Each row has 4 padding elements after its 10 pixels, filled with random values that the
    // smoothing must neither change nor mix into the picture.
    Plane16 p(10, 14, 6, 8);
    const Plane16 before = p;
    p.smooth(1.5f);
    for (int y = 0; y < 6; ++y)
        for (int x = 10; x < 14; ++x)
            EXPECT_EQ(p.pixels[size_t(y) * 14 + x], before.pixels[size_t(y) * 14 + x]);
}

}  // namespace
