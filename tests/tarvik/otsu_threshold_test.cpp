/*
 * Compares imaging::otsuThreshold with a slow, direct search for the level that best splits an
 * image into dark and bright pixels. Small hand-made images fix the results for ties, a single
 * level, empty masks and unusable arguments; random images are then checked against the direct
 * search, both with and without a mask.
 */
#include "imaging/otsu_threshold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "support/gray_image.h"

namespace {

using testing_support::Gray;
using testing_support::randomGray;

// The threshold search as plainly written, over a simple histogram.
int referenceOtsu(const Gray& g, const uint8_t* mask) {
    double hist[256] = {};
    double n = 0;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (mask == nullptr || mask[size_t(y) * g.stride + x] != 0) {
                hist[g.at(x, y)] += 1;
                n += 1;
            }
    if (n == 0) return 0;
    double best = 0.0;
    int result = 0;
    // Level 255 is left out because no pixel could lie above it.
    for (int t = 0; t < 255; ++t) {
        double w0 = 0, s0 = 0, w1 = 0, s1 = 0;
        for (int v = 0; v <= t; ++v) w0 += hist[v], s0 += v * hist[v];
        for (int v = t + 1; v < 256; ++v) w1 += hist[v], s1 += v * hist[v];
        // An empty side has no mean, and skipping it avoids dividing zero by zero.
        if (w0 == 0 || w1 == 0) continue;
        const double m0 = s0 / w0, m1 = s1 / w1;
        // The shares of both sides times the squared gap of their means: equal halves at 10 and
        // 200 give 0.5 * 0.5 * 190 * 190 = 9025.
        const double score = (w0 / n) * (w1 / n) * ((m1 - m0) * (m1 - m0));
        // The strict comparison keeps the lowest t among ties.
        if (score > best) best = score, result = t;
    }
    return result;
}

TEST(OtsuThreshold, KnownImages) {
    Gray twoLevels(16, 16, 9, 10);
    for (int y = 0; y < 9; ++y)
        for (int x = 8; x < 16; ++x) twoLevels.at(x, y) = 200;
    // Every t in 10..199 splits the same way; the lowest wins.
    EXPECT_EQ(imaging::otsuThreshold(twoLevels.data(), 16, 16, 9, nullptr), 10);

    const Gray uniform(7, 8, 5, 93);
    EXPECT_EQ(imaging::otsuThreshold(uniform.data(), 7, 8, 5, nullptr), 0);

    const std::vector<uint8_t> none(16 * 9, 0);
    EXPECT_EQ(imaging::otsuThreshold(twoLevels.data(), 16, 16, 9, none.data()), 0);

    // A mask that selects one level only leaves nothing to split.
    std::vector<uint8_t> left(16 * 9, 0);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 8; ++x) left[size_t(y) * 16 + x] = 1;
    EXPECT_EQ(imaging::otsuThreshold(twoLevels.data(), 16, 16, 9, left.data()), 0);

    EXPECT_EQ(imaging::otsuThreshold(twoLevels.data(), 16, 16, 0, nullptr), 0);
    EXPECT_EQ(imaging::otsuThreshold(twoLevels.data(), 0, 16, 9, nullptr), 0);
    EXPECT_EQ(imaging::otsuThreshold(nullptr, 16, 16, 9, nullptr), 0);
}

TEST(OtsuThreshold, MatchesThePlainSearch) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 40; ++trial) {
        const int w = 1 + int(rng() % 70), h = 1 + int(rng() % 40), stride = w + int(rng() % 5);
        Gray g(w, stride, h);
        // Two or three clusters of levels, so that the best split is not trivial.
        const int centres[3] = {int(rng() % 256), int(rng() % 256), int(rng() % 256)};
        // Row padding gets random levels too, so a search that counted it would see a different
        // histogram.
        for (auto& p : g.pixels) {
            const int c = centres[rng() % 3] + int(rng() % 41) - 20;
            p = uint8_t(std::clamp(c, 0, 255));
        }
        std::vector<uint8_t> mask(g.pixels.size());
        // About a third of the mask is zero and the rest takes arbitrary values, since any nonzero
        // byte selects its pixel.
        for (auto& m : mask) m = (rng() % 3 == 0) ? 0 : uint8_t(rng());
        ASSERT_EQ(imaging::otsuThreshold(g.data(), w, stride, h, nullptr),
                  referenceOtsu(g, nullptr));
        ASSERT_EQ(imaging::otsuThreshold(g.data(), w, stride, h, mask.data()),
                  referenceOtsu(g, mask.data()));
    }
}

}  // namespace
