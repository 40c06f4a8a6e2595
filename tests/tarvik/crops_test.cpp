/*
 * Tests the crop, paste, unpad and power-of-two zoom routines on 8-bit images, and the crop on
 * three-byte pixels. Expected results come from per-pixel definitions, either the two reference
 * functions or a formula inside the test. Destinations start out filled with kUntouched, which
 * separates routines that keep uncovered bytes (cropGray, pasteGray) from those that clear them
 * (cropDIB, zoomGrayPow2). Most images have a stride wider than their rows, so row padding is
 * checked as well.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "imaging/crops.h"
#include "support/gray_image.h"

namespace {

using testing_support::Gray;
using testing_support::randomGray;

constexpr uint8_t kUntouched = 0xC3;

// Pixel-by-pixel definition of a crop: every window pixel whose source pixel
// lies inside the image takes it, the others keep their content.
Gray referenceCrop(const Gray& src, Gray dst, int x, int y) {
    // dst is a by-value copy, so the caller's image stays as the untouched input for the routine
    // under test.
    for (int r = 0; r < dst.height; ++r)
        for (int c = 0; c < dst.width; ++c) {
            // Widened before adding: with x = INT_MAX, x + c would overflow an int.
            const long long sx = (long long)x + c, sy = (long long)y + r;
            if (sx >= 0 && sx < src.width && sy >= 0 && sy < src.height)
                dst.at(c, r) = src.at(int(sx), int(sy));
        }
    return dst;
}

// Here x, y place the block inside the destination, so the loop runs over the source and drops
// pixels that land outside.
Gray referencePaste(Gray dst, const Gray& src, int x, int y) {
    for (int r = 0; r < src.height; ++r)
        for (int c = 0; c < src.width; ++c) {
            const long long dx = (long long)x + c, dy = (long long)y + r;
            if (dx >= 0 && dx < dst.width && dy >= 0 && dy < dst.height)
                dst.at(int(dx), int(dy)) = src.at(c, r);
        }
    return dst;
}

// For a crop this is the window's top-left corner in the 37x23 source, for a paste the block's
// corner in the 37x23 destination. With 20x10 windows, (17, 13) ends flush with the far edges,
// (-19, -9) leaves one pixel of overlap and (-20, 0) leaves none.
struct Corner {
    int x, y;
};

// Corners around and beyond every edge of a 37x23 image, for 20x10 windows.
const Corner kCorners[] = {{0, 0},     {-5, 0},   {0, -3},       {30, 20},      {17, 13},
                           {-19, -9},  {-20, 0},  {37, 0},       {0, 23},       {36, 22},
                           {-25, 5},   {5, 40},   {INT_MIN, 0},  {INT_MAX, 0},  {0, INT_MIN},
                           {0, INT_MAX}, {INT_MAX - 5, INT_MIN + 3}, {-7, 14}};

TEST(CropGray, MatchesThePixelDefinitionAtEveryCorner) {
    const Gray src = randomGray(37, 40, 23, 11);
    for (const Corner& k : kCorners) {
        SCOPED_TRACE(::testing::Message() << k.x << "," << k.y);
        Gray dst(20, 24, 10, kUntouched);
        const Gray expected = referenceCrop(src, dst, k.x, k.y);
        imaging::cropGray(src.data(), src.width, src.stride, src.height, dst.data(), dst.width,
                          dst.stride, dst.height, k.x, k.y);
        // The vectors span whole strides, so the 4 padding bytes of each row must also have kept
        // their value.
        EXPECT_EQ(dst.pixels, expected.pixels);
    }
}

TEST(CropGray, LeftAndTopOverhangKeepTheDestination) {
    const Gray src = randomGray(100, 100, 50, 3);
    Gray dst(20, 20, 8, kUntouched);
    imaging::cropGray(src.data(), 100, 100, 50, dst.data(), 20, 20, 8, -5, -3);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 20; ++c) {
            // With the corner at (-5, -3), source pixel (0, 0) lands on window pixel (5, 3).
            const bool copied = c >= 5 && r >= 3;
            EXPECT_EQ(dst.at(c, r), copied ? src.at(c - 5, r - 3) : kUntouched) << c << "," << r;
        }
}

TEST(PasteGray, MatchesThePixelDefinitionAtEveryCorner) {
    const Gray src = randomGray(20, 21, 10, 12);
    for (const Corner& k : kCorners) {
        SCOPED_TRACE(::testing::Message() << k.x << "," << k.y);
        Gray dst(37, 40, 23, kUntouched);
        const Gray expected = referencePaste(dst, src, k.x, k.y);
        imaging::pasteGray(dst.data(), dst.width, dst.stride, dst.height, src.data(), src.width,
                           src.stride, src.height, k.x, k.y);
        EXPECT_EQ(dst.pixels, expected.pixels);
    }
}

TEST(PasteGray, CornerBlockOnly) {
    const Gray src = randomGray(10, 10, 10, 5);
    Gray dst(100, 100, 100, kUntouched);
    // Only 5 columns and 5 rows of the 10x10 block fit from 95 on, hence 25 pixels.
    imaging::pasteGray(dst.data(), 100, 100, 100, src.data(), 10, 10, 10, 95, 95);
    int written = 0;
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 100; ++c) {
            if (c >= 95 && r >= 95) {
                EXPECT_EQ(dst.at(c, r), src.at(c - 95, r - 95));
                ++written;
            } else {
                EXPECT_EQ(dst.at(c, r), kUntouched);
            }
        }
    EXPECT_EQ(written, 25);
}

TEST(CropDIB, ClearsThenCopiesThreeBytesPerPixel) {
    // 9x5 colour source, rows of 28 bytes (27 used); 4x3 window, rows of 14 bytes.
    const Gray src = randomGray(28, 28, 5, 21);
    // Besides partial overlaps, the list has windows just past the right edge (9, 0), the left
    // edge (-4, 0) and the bottom (0, 5), which must come out all 0.
    const struct {
        int x, y;
    } cases[] = {{0, 0}, {-2, 1}, {7, -1}, {3, 4}, {9, 0}, {-4, 0}, {0, 5}, {INT_MIN, INT_MIN}};
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.x << "," << k.y);
        Gray dst(14, 14, 3, kUntouched);
        imaging::cropDIB(src.data(), 9, 28, 5, dst.data(), 4, 14, 3, k.x, k.y);
        for (int r = 0; r < 3; ++r)
            for (int b = 0; b < 14; ++b) {
                // b / 3 is the pixel and b % 3 its byte. At x = -2, window byte 7 is byte 1 of
                // pixel 2, which maps to source pixel 0.
                const long long px = (long long)k.x + b / 3, py = (long long)k.y + r;
                const bool inside = b < 12 && px >= 0 && px < 9 && py >= 0 && py < 5;
                // Unlike cropGray, uncovered pixels become 0, and so do the two padding bytes 12
                // and 13 of each row.
                EXPECT_EQ(dst.at(b, r), inside ? src.at(int(px * 3 + b % 3), int(py)) : 0)
                    << b << "," << r;
            }
    }
}

TEST(UnpadRowsGray, PacksRowsReadAtTheRealStride) {
    // Width 5 comes with strides 8, 5 and 6, so the pitch must be taken from the argument and
    // cannot be derived by rounding the width up to a multiple of 4.
    const struct {
        int width, stride, height;
    } cases[] = {{8, 8, 4}, {5, 8, 3}, {5, 5, 3}, {5, 6, 3}, {1, 4, 7}, {7, 9, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "/" << c.stride);
        const Gray src = randomGray(c.width, c.stride, c.height, 7);
        // The source buffer ends exactly at its last row, so a read one row
        // pitch too far would leave it (ASan).
        std::vector<uint8_t> tight(src.pixels.begin(),
                                   src.pixels.end() - (c.stride - c.width));
        // One byte more than the packed image needs; it must still hold kUntouched at the end.
        std::vector<uint8_t> packed(size_t(c.width) * c.height + 1, kUntouched);
        // The height comes before the stride here, the reverse of the other routines.
        imaging::unpadRowsGray(tight.data(), packed.data(), c.width, c.height, c.stride);
        for (int r = 0; r < c.height; ++r)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(packed[size_t(r) * c.width + x], src.at(x, r));
        EXPECT_EQ(packed.back(), kUntouched);
    }
}

TEST(ZoomGrayPow2, ReplicatesIntoAClearedDestination) {
    const Gray src = randomGray(3, 4, 2, 8);
    // The zoomed image is 6x4 at n = 1 and 12x8 at n = 2, so the destinations are both larger and
    // smaller than it. At n = 30 the whole 4x4 destination shows source pixel (0, 0).
    const struct {
        int n, dw, ds, dh;
    } cases[] = {{1, 10, 10, 10}, {1, 5, 7, 3}, {2, 16, 16, 9}, {30, 4, 4, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        Gray dst(c.dw, c.ds, c.dh, kUntouched);
        imaging::zoomGrayPow2(dst.data(), c.dw, c.ds, c.dh, src.data(), 3, 4, 2, c.n);
        // 3 << 30 exceeds INT_MAX, so the zoomed size needs 64 bits.
        const long long zw = 3LL << c.n, zh = 2LL << c.n;
        for (int r = 0; r < c.dh; ++r)
            for (int x = 0; x < c.ds; ++x) {
                // x runs over the full stride, because the padding is expected to be cleared too.
                const bool inside = x < c.dw && x < zw && r < zh;
                EXPECT_EQ(dst.at(x, r), inside ? src.at(x >> c.n, r >> c.n) : 0) << x << "," << r;
            }
    }
}

// Rows long enough for the doubling in blocks of 32, with the bytes past the
// last block and the rows of each pair.
TEST(ZoomGrayPow2, WideRowsDoubleEveryByte) {
    const Gray src = randomGray(45, 48, 6, 9);
    // The zoomed image is 90x12. The cases leave a margin on the right and below, fit exactly, end
    // between the two rows of a pair (height 3), and cut the last doubled byte in half a pair
    // (width 31).
    const struct {
        int dw, ds, dh;
    } cases[] = {{100, 104, 13}, {90, 90, 12}, {64, 64, 3}, {31, 40, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dw);
        Gray dst(c.dw, c.ds, c.dh, kUntouched);
        imaging::zoomGrayPow2(dst.data(), c.dw, c.ds, c.dh, src.data(), 45, 48, 6, 1);
        for (int r = 0; r < c.dh; ++r)
            for (int x = 0; x < c.ds; ++x) {
                const bool inside = x < c.dw && x < 90 && r < 12;
                // ASSERT stops at the first mismatch instead of reporting thousands of pixels.
                ASSERT_EQ(dst.at(x, r), inside ? src.at(x >> 1, r >> 1) : 0) << x << "," << r;
            }
    }
}

TEST(ZoomGrayPow2, TopLeftSixByFourOfTenByTen) {
    Gray src(3, 3, 2);
    // Values start at 10, so a non-zero byte in the destination is a copied one: 6 x 4 = 24 of
    // them.
    for (int i = 0; i < 6; ++i) src.pixels[i] = uint8_t(10 + i);
    Gray dst(10, 10, 10, kUntouched);
    imaging::zoomGrayPow2(dst.data(), 10, 10, 10, src.data(), 3, 3, 2, 1);
    int nonZero = 0;
    for (uint8_t p : dst.pixels) nonZero += p != 0;
    EXPECT_EQ(nonZero, 24);
    EXPECT_EQ(dst.at(0, 0), 10);
    EXPECT_EQ(dst.at(1, 1), 10);
    // (5, 3) is the last zoomed pixel and shows source (2, 1), the sixth value, 15. The next
    // column and the next row are already cleared area.
    EXPECT_EQ(dst.at(5, 3), 15);
    EXPECT_EQ(dst.at(6, 3), 0);
    EXPECT_EQ(dst.at(5, 4), 0);
}

// Every operation returns without writing on sizes below 1, null pointers,
// strides shorter than the row and (zoom) shifts outside 1..30.
TEST(Crops, InvalidArgumentsWriteNothing) {
    const Gray src = randomGray(8, 8, 8, 1);
    Gray dst(8, 8, 8, kUntouched);
    const uint8_t* s = src.data();
    uint8_t* d = dst.data();
    // One snapshot serves all the calls, since none of them may change a byte.
    const std::vector<uint8_t> before = dst.pixels;

    imaging::cropGray(s, 0, 8, 8, d, 8, 8, 8, 0, 0);
    imaging::cropGray(s, 8, 8, 8, d, 8, 8, -1, 0, 0);
    imaging::cropGray(nullptr, 8, 8, 8, d, 8, 8, 8, 0, 0);
    imaging::cropGray(s, 8, 7, 8, d, 8, 8, 8, 0, 0);
    imaging::cropGray(s, 8, 8, 8, d, 8, 4, 2, 0, 0);
    imaging::pasteGray(d, 8, 8, 0, s, 8, 8, 8, 0, 0);
    imaging::pasteGray(d, 8, 8, 8, nullptr, 8, 8, 8, 0, 0);
    imaging::pasteGray(d, 8, 8, 8, s, 8, 3, 8, 0, 0);
    imaging::cropDIB(s, 2, 8, 8, d, 0, 8, 8, 0, 0);
    imaging::cropDIB(s, 2, 8, 8, d, 3, 8, 2, 0, 0);  // 3 pixels need 9 bytes a row
    imaging::cropDIB(s, 2, 8, 8, nullptr, 2, 8, 8, 0, 0);
    imaging::unpadRowsGray(s, d, 8, 0, 8);
    imaging::unpadRowsGray(s, d, 8, 8, 7);
    imaging::unpadRowsGray(nullptr, d, 8, 8, 8);
    // 31 and 64 lie above the accepted range; a shift by 64 would not even be defined for an int.
    for (int n : {0, -1, 31, 64, INT_MIN})
        imaging::zoomGrayPow2(d, 8, 8, 8, s, 4, 8, 4, n);
    imaging::zoomGrayPow2(d, 8, 8, 8, s, 0, 8, 4, 1);
    imaging::zoomGrayPow2(d, 8, 8, 8, nullptr, 4, 8, 4, 1);
    EXPECT_EQ(dst.pixels, before);
    // A window wholly beside the source writes nothing either.
    imaging::cropGray(s, 8, 8, 8, d, 8, 8, 8, 8, 0);
    // The last window row maps to source row -1, so nothing overlaps and cropGray leaves the
    // destination uncleared.
    imaging::cropGray(s, 8, 8, 8, d, 8, 8, 8, 0, -8);
    EXPECT_EQ(dst.pixels, before);
}

}  // namespace
