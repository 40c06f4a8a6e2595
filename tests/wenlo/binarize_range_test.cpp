/*
 * Checks that wenlo::binarizeRange rewrites gray pixels in place to 255 inside a closed value
 * range and to 0 outside it, or the reverse when inverted. One test feeds it single pixels around
 * both bounds; the other compares a padded, masked image with a copy taken before the call.
 */
#include "codereader/binarize_range.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/gray_image.h"

namespace {

using testing_support::Gray;

TEST(BinarizeRange, ClosedRangeBecomesInside) {
    struct Case {
        uint8_t value;
        bool invert;
        uint8_t result;
    };
    const Case cases[] = {{99, false, 0},  {100, false, 255}, {150, false, 255}, {200, false, 255},
                          {201, false, 0}, {0, false, 0},     {99, true, 255},   {100, true, 0},
                          {200, true, 0},  {255, true, 255}};
    for (const auto& c : cases) {
        uint8_t pixel = c.value;
        wenlo::binarizeRange(&pixel, 1, 1, 1, 100, 200, c.invert, nullptr);
        EXPECT_EQ(pixel, c.result) << int(c.value) << (c.invert ? " inverted" : "");
    }
}

TEST(BinarizeRange, MaskAndStrideLimitWhatChanges) {
    Gray image = testing_support::randomGray(5, 8, 4, 11);
    Gray mask = testing_support::randomGray(5, 8, 4, 12);
    // About half the mask becomes zero, which keeps a pixel as it was. The rest hold varied values
    // from 128 to 255, so the mask need not be exactly 255 to admit a pixel.
    for (auto& m : mask.pixels) m = m < 128 ? 0 : m;
    const Gray before = image;
    wenlo::binarizeRange(image.data(), 5, 8, 4, 128, 255, false, mask.data());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t was = before.at(x, y);
            const uint8_t expected = (x >= 5 || mask.at(x, y) == 0) ? was : (was >= 128 ? 255 : 0);
            EXPECT_EQ(image.at(x, y), expected) << x << "," << y;
        }

    image = before;
    // The range 0 to 255 would turn any visited pixel white, so a stray write shows up.
    wenlo::binarizeRange(image.data(), 0, 8, 4, 0, 255, false, nullptr);
    wenlo::binarizeRange(image.data(), 5, 8, 0, 0, 255, false, nullptr);
    EXPECT_EQ(image.pixels, before.pixels);
}

}  // namespace
