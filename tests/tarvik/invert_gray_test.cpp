/*
 * Checks in-place grey inversion on small random images against an untouched copy, with a null
 * mask choosing the whole image and a given mask choosing the pixels where it is nonzero.
 */
#include "imaging/invert_gray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/gray_image.h"

namespace {

using testing_support::Gray;
using testing_support::randomGray;

TEST(InvertGray, TwiceRestoresAndPaddingStays) {
    const Gray original = randomGray(13, 16, 7, 21);
    Gray g = original;
    imaging::invertGray(g.data(), 13, 16, 7, nullptr);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 13; ++x) ASSERT_EQ(g.at(x, y), 255 - original.at(x, y));
        for (int x = 13; x < 16; ++x) ASSERT_EQ(g.at(x, y), original.at(x, y));
    }
    // 255 - (255 - v) is v, so a second run must give back the whole buffer, padding included.
    imaging::invertGray(g.data(), 13, 16, 7, nullptr);
    EXPECT_EQ(g.pixels, original.pixels);
}

TEST(InvertGray, MaskSelectsThePixels) {
    const Gray original = randomGray(9, 10, 5, 22);
    const Gray mask = randomGray(9, 10, 5, 23);
    Gray g = original;
    imaging::invertGray(g.data(), 9, 10, 5, mask.data());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(g.at(x, y), mask.at(x, y) ? 255 - original.at(x, y) : original.at(x, y));
}

TEST(InvertGray, EmptyImageDoesNothing) {
    const Gray original = randomGray(4, 4, 4, 24);
    Gray g = original;
    // Width 0 and height 0 are tried apart, each with the other size valid, so neither check can
    // cover for the other.
    imaging::invertGray(g.data(), 0, 4, 4, nullptr);
    imaging::invertGray(g.data(), 4, 4, 0, nullptr);
    EXPECT_EQ(g.pixels, original.pixels);
}

}  // namespace
