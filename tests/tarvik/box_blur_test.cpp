#include "imaging/box_blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/cpu_features.h"
#include "imaging/exact_divider16.h"
#include "support/gray_image.h"

namespace {

using testing_support::Gray;
using testing_support::randomGray;

// The filter as plainly written: a division table, clamped window indices
// and a full window sum at the start of every row and column.
void referenceBoxBlur(Gray& g, int r) {
    if (r < 1) return;
    const int w = g.width, h = g.height;
    const int64_t span = 2 * int64_t(r) + 1;
    // Row results go to a separate buffer because the sliding sum still has to subtract original
    // pixels to the left of x. It has no padding, so the padding in g stays untouched.
    std::vector<uint8_t> buffer(size_t(w) * h);
    auto clampIndex = [](int64_t k, int n) { return int(std::clamp<int64_t>(k, 0, n - 1)); };
    for (int y = 0; y < h; ++y) {
        int64_t s = 0;
        for (int64_t k = -r; k <= r; ++k) s += g.at(clampIndex(k, w), y);
        for (int x = 0; x < w; ++x) {
            buffer[size_t(y) * w + x] = uint8_t(s / span);
            // Moves the window from x to x + 1: the pixel at x + r + 1 enters and the one at x - r
            // leaves, both clamped to the row.
            s +=
                g.at(clampIndex(int64_t(x) + r + 1, w), y) - g.at(clampIndex(int64_t(x) - r, w), y);
        }
    }
    for (int x = 0; x < w; ++x) {
        int64_t s = 0;
        for (int64_t k = -r; k <= r; ++k) s += buffer[size_t(clampIndex(k, h)) * w + x];
        for (int y = 0; y < h; ++y) {
            g.at(x, y) = uint8_t(s / span);
            s += buffer[size_t(clampIndex(int64_t(y) + r + 1, h)) * w + x];
            s -= buffer[size_t(clampIndex(int64_t(y) - r, h)) * w + x];
        }
    }
}

TEST(ExactDivider16, MatchesIntegerDivisionForEveryWindowSum) {
    // Covers each 16-bit sum exhaustively, because a divider that is off by one may fail for only
    // a few sums.
    for (unsigned d = 2; d <= 255; ++d) {
        const imaging::Divider16 divider = imaging::makeDivider16(d);
        for (unsigned s = 0; s <= 65535; ++s)
            ASSERT_EQ(imaging::divide16(uint16_t(s), divider), s / d) << s << " / " << d;
    }
    for (unsigned d : {256u, 1000u, 4097u, 65535u}) {
        const imaging::Divider16 divider = imaging::makeDivider16(d);
        for (unsigned s = 0; s <= 65535; ++s)
            ASSERT_EQ(imaging::divide16(uint16_t(s), divider), s / d) << s << " / " << d;
    }
}

TEST(BoxBlurGray, MatchesThePlainFilter) {
    struct Size {
        int w, stride, h;
    };
    // Bands of 16 rows and blocks of 16 columns, whole and cut short; last
    // bands of 1 to 4 rows (up to 3 they go row by row).
    const Size sizes[] = {{1, 1, 1},    {1, 3, 9},    {9, 9, 1},       {7, 7, 7},
                          {13, 16, 9},  {16, 16, 16}, {17, 20, 33},    {37, 40, 50},
                          {64, 64, 19}, {64, 70, 20}, {120, 120, 120}, {255, 260, 3}};
    const int radii[] = {1, 2, 3, 5, 10, 12, 126, 127, 128, 300};
    for (auto level : {imaging::CpuLevel::Avx2, imaging::CpuLevel::Baseline}) {
        const imaging::CpuLevelCap cap(level);
        unsigned seed = 1;
        for (const Size& s : sizes)
            for (int r : radii) {
                Gray got = randomGray(s.w, s.stride, s.h, seed++);
                Gray want = got;
                imaging::boxBlurGray(got.data(), s.w, s.stride, s.h, r);
                referenceBoxBlur(want, r);
                ASSERT_EQ(got.pixels, want.pixels)
                    << s.w << "x" << s.h << " stride " << s.stride << " radius " << r
                    << (level == imaging::CpuLevel::Avx2 ? " best" : " baseline");
            }
    }
}

TEST(BoxBlurGray, RadiusFarBeyondTheImage) {
    Gray small = randomGray(5, 6, 4, 77);
    Gray want = small;
    referenceBoxBlur(want, 100000);
    imaging::boxBlurGray(small.data(), 5, 6, 4, 100000);
    EXPECT_EQ(small.pixels, want.pixels);

    // With r = 2^31 - 1 each window is nearly all end pixels: the row 0, 90, 210
    // sums to 210 r - 120, 210 r + 90 and 210 r + 300 over 2 r + 1 pixels.
    Gray g(3, 3, 1);
    g.pixels = {0, 90, 210};
    // An exact 105 would need 210 r + 105. The first two sums fall short by 225 and 15 and
    // truncate to 104, while the third is 195 over and gives 105. The reference is not used, as
    // its loop would take about 2^32 steps per window.
    imaging::boxBlurGray(g.data(), 3, 3, 1, std::numeric_limits<int>::max());
    EXPECT_EQ(g.pixels, (std::vector<uint8_t>{104, 104, 105}));
}

// The first image gives 28 even with a single division by 9; only the second tells two truncations
// from one.
TEST(BoxBlurGray, TruncatesTwice) {
    // Row means 0, 85, 0 give 85 / 3 = 28 at the centre, not 255 / 9 = 28.3
    // rounded.
    Gray g(3, 3, 3, 0);
    g.at(1, 1) = 255;
    imaging::boxBlurGray(g.data(), 3, 3, 3, 1);
    EXPECT_EQ(g.at(1, 1), 28);
    // Row sums 8, 8 and 2 of a window give 2 + 2 + 0 = 4 / 3 = 1, not 18 / 9 = 2.
    Gray h(3, 3, 3);
    h.pixels = {0, 8, 0, 0, 8, 0, 0, 2, 0};
    imaging::boxBlurGray(h.data(), 3, 3, 3, 1);
    EXPECT_EQ(h.at(1, 1), 1);
}

TEST(BoxBlurGray, NoOpCases) {
    const Gray original = randomGray(9, 11, 6, 4);
    for (int r : {0, -3}) {
        Gray g = original;
        imaging::boxBlurGray(g.data(), 9, 11, 6, r);
        EXPECT_EQ(g.pixels, original.pixels) << r;
    }
    Gray flat(9, 11, 6, 173);
    imaging::boxBlurGray(flat.data(), 9, 11, 6, 1);
    // The 66 bytes are 11 of stride times 6 rows, and the window sum 3 * 173 divides back to 173
    // without loss.
    EXPECT_EQ(flat.pixels, std::vector<uint8_t>(66, 173));
    Gray g = original;
    imaging::boxBlurGray(g.data(), 0, 11, 6, 2);
    imaging::boxBlurGray(g.data(), 9, 11, 0, 2);
    imaging::boxBlurGray(g.data(), 9, 8, 6, 2);  // stride shorter than the row
    imaging::boxBlurGray(nullptr, 9, 11, 6, 2);
    EXPECT_EQ(g.pixels, original.pixels);
}

TEST(BoxBlurGray, PaddingIsLeftAlone) {
    Gray g = randomGray(10, 16, 5, 6);
    const Gray before = g;
    imaging::boxBlurGray(g.data(), 10, 16, 5, 2);
    for (int y = 0; y < 5; ++y)
        for (int x = 10; x < 16; ++x) EXPECT_EQ(g.at(x, y), before.at(x, y));
}

TEST(BoxBlur3Gray, RunsTheFilterThreeTimesWithTheTruncatedRadius) {
    const Gray original = randomGray(40, 44, 30, 9);
    Gray g = original;
    imaging::boxBlur3Gray(g.data(), 40, 44, 30, 0.9f);
    EXPECT_EQ(g.pixels, original.pixels);
    // Converting NaN or 1e20 to int is undefined in C++, so such radii have to be caught before
    // the cast.
    for (float bad : {-2.5f, std::numeric_limits<float>::quiet_NaN(), 1e20f}) {
        imaging::boxBlur3Gray(g.data(), 40, 44, 30, bad);
        EXPECT_EQ(g.pixels, original.pixels) << bad;
    }

    // g still equals the original here, since the calls above changed nothing; 2.7 is cut to
    // radius 2, not rounded to 3.
    imaging::boxBlur3Gray(g.data(), 40, 44, 30, 2.7f);
    Gray want = original;
    for (int pass = 0; pass < 3; ++pass) referenceBoxBlur(want, 2);
    EXPECT_EQ(g.pixels, want.pixels);
}

}  // namespace
