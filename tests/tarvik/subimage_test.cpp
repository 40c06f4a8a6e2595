#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <new>
#include <random>
#include <vector>

#include "base/cpu_features.h"
#include "gpu/cuda_env.h"
#include "gpu/standin_device.h"
#include "gpu/sub_gray_cuda.h"
#include "imaging/bilinear_sampler.h"
#include "imaging/nearest_sampler.h"
#include "imaging/subimage.h"
#include "inspection/gpu_or_cpu.h"
#include "support/gray_image.h"

namespace {

using testing_support::Gray;
using testing_support::randomGray;

// Fill for destinations before a call. A position outside the source must leave its pixel alone,
// so this byte has to survive there and in the padding between rows; whole buffers are compared
// for that reason.
constexpr uint8_t kUntouched = 0xAB;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Bytes placed so that they end exactly at an inaccessible page: a read past
// the end faults at once, in every build.
class BufferBeforeGuardPage {
public:
    explicit BufferBeforeGuardPage(const std::vector<uint8_t>& bytes) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        // Rounds the data up to whole pages and adds one page for the guard. With 4096-byte pages,
        // 5000 bytes take 8192 + 4096 = 12288; the data then starts at 3192 and ends at 8192,
        // where the guard begins.
        mappedBytes_ = (bytes.size() + page - 1) / page * page + page;
        void* p = mmap(nullptr, mappedBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                       -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        mapping_ = static_cast<uint8_t*>(p);
        mprotect(mapping_ + mappedBytes_ - page, page, PROT_NONE);
        data_ = mapping_ + mappedBytes_ - page - bytes.size();
        std::memcpy(data_, bytes.data(), bytes.size());
    }
    ~BufferBeforeGuardPage() { munmap(mapping_, mappedBytes_); }
    // The object owns its mapping, and a copy would unmap the same pages a second time.
    BufferBeforeGuardPage(const BufferBeforeGuardPage&) = delete;
    BufferBeforeGuardPage& operator=(const BufferBeforeGuardPage&) = delete;
    const uint8_t* data() const { return data_; }

private:
    // Start of the mapping, kept apart from data_ because munmap needs this address, while the
    // bytes usually begin somewhere inside the first page.
    uint8_t* mapping_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t mappedBytes_ = 0;
};

uint8_t saturated(double v) {
    // Clamps before the cast, since converting a double outside the range of uint8_t is undefined.
    // Callers add 0.5 first, so the cut rounds halves up: 1.5 arrives as 2.0 and gives 2, and
    // -126.5 gives 0.
    const double t = std::trunc(v);
    return static_cast<uint8_t>(t < 0 ? 0 : t > 255 ? 255 : t);
}

// The bilinear sampling written out plainly, one pixel at a time. `straight`
// selects the sum order of the straight crop.
void referenceSample(const Gray& src, Gray& dst, float cx, float cy, float s, float c,
                     bool straight) {
    for (int y = 0; y < dst.height; ++y)
        for (int x = 0; x < dst.width; ++x) {
            // Offset from the middle of the destination: a width of 5 gives -2 to 2, a width of 4
            // gives -1.5 to 1.5.
            const float u = float(x) - float(dst.width - 1) * 0.5f;
            const float v = float(y) - float(dst.height - 1) * 0.5f;
            const float sx = (u * c - v * s) + cx;
            const float sy = (v * c + u * s) + cy;
            // Truncation goes toward zero, not down, so a position of -0.9 lands in cell 0. That
            // lets a band almost one pixel wide left of and above the image be sampled.
            const double tx = std::trunc(double(sx)), ty = std::trunc(double(sy));
            // Checked in double before the conversion to int, which would be undefined for huge
            // values. The negated form also skips NaN, for which every comparison is false. The
            // limit is width - 1 because the cell reads the next column and row.
            if (!(tx >= 0 && ty >= 0 && tx < src.width - 1 && ty < src.height - 1)) continue;
            const int ix = int(tx), iy = int(ty);
            // Negative in the band beside the image: at sx = -0.9 the weights are 1.9 and -0.9.
            // The result can then leave 0 to 255, hence the saturation below.
            const float fx = sx - float(ix), fy = sy - float(iy);
            const float p00 = src.at(ix, iy), p10 = src.at(ix + 1, iy);
            const float p01 = src.at(ix, iy + 1), p11 = src.at(ix + 1, iy + 1);
            // The grouping of the weight products and the left-to-right sum are part of the
            // definition. Regrouping them can change the last bit of a float and now and then the
            // output byte.
            const float a = p00 * ((1 - fx) * (1 - fy)), b = p01 * ((1 - fx) * fy);
            const float t = straight ? a + b + p10 * ((1 - fy) * fx) + p11 * (fy * fx)
                                     : b + a + p10 * ((1 - fy) * fx) + p11 * (fy * fx);
            dst.at(x, y) = saturated(double(t) + 0.5);
        }
}

// What subGrayBilinear computes on the CPU.
Gray referenceBilinear(const Gray& src, Gray dst, float cx, float cy, float angleDeg) {
    // Angles under 0.001 degrees in size count as straight. The destination arrives by value, so
    // the caller's buffer is still untouched when the real call runs on it.
    if (double(std::fabs(angleDeg)) >= 0.001) {
        const float a = angleDeg / 180.0f * 3.1415925f;
        referenceSample(src, dst, cx, cy, std::sin(a), std::cos(a), false);
        return dst;
    }
    const float x0 = cx - float(dst.width - 1) * 0.5f, y0 = cy - float(dst.height - 1) * 0.5f;
    const double ix0 = std::trunc(double(x0)), iy0 = std::trunc(double(y0));
    // Both corner coordinates must lie close to their truncated values, not to the nearest whole
    // pixel. 40.1 is 0.1 from 40 and allows a copy; 40.9 also truncates to 40, is 0.9 away and is
    // interpolated.
    if (std::fabs(x0 - ix0) < 0.2 && std::fabs(y0 - iy0) < 0.2) {
        for (int y = 0; y < dst.height; ++y)
            for (int x = 0; x < dst.width; ++x) {
                const double sx = ix0 + x, sy = iy0 + y;
                // A copy reads no neighbours, so the last column and row are allowed here, unlike
                // in the interpolated case.
                if (sx >= 0 && sy >= 0 && sx < src.width && sy < src.height)
                    dst.at(x, y) = src.at(int(sx), int(sy));
            }
        return dst;
    }
    referenceSample(src, dst, cx, cy, 0.0f, 1.0f, true);
    return dst;
}

void runBilinear(const Gray& src, Gray& dst, float cx, float cy, float angle) {
    imaging::subGrayBilinear(src.data(), src.width, src.stride, src.height, dst.data(), dst.width,
                             dst.stride, dst.height, cx, cy, angle);
}

void runNearest(const Gray& src, Gray& dst, float cx, float cy, float angle) {
    imaging::subGrayNearest(src.data(), src.width, src.stride, src.height, dst.data(), dst.width,
                            dst.stride, dst.height, cx, cy, angle);
}

TEST(SubGrayBilinear, MatchesThePlainDefinition) {
    const struct {
        int sw, ss, sh, dw, ds, dh;
        float cx, cy, angle;
    } cases[] = {
        {64, 64, 48, 21, 24, 17, 30.3f, 20.7f, 7.5f},    // inside, padded destination
        {64, 67, 48, 40, 40, 40, 5.2f, 4.9f, -33.0f},    // over the top-left corner
        {50, 52, 50, 120, 121, 90, 25.5f, 25.0f, 90.0f}, // larger than the source
        {80, 80, 60, 33, 36, 31, 79.0f, 59.0f, 180.0f},  // centre on the last pixel
        {40, 40, 40, 19, 19, 19, 20.25f, 20.6f, 0.0f},   // straight, interpolated
        {40, 40, 40, 19, 19, 19, 20.1f, 19.9f, 0.0f},    // straight, copied (corner 10.1, 9.9)
        {40, 40, 40, 20, 20, 20, 3.0f, 37.0f, -0.0005f}, // straight, half-pixel corner
        {2, 2, 2, 5, 5, 5, 0.5f, 0.5f, 45.0f},           // smallest source that has a cell
        {1, 1, 7, 5, 5, 5, 0.2f, 3.0f, 10.0f},           // one column: nothing is inside
    };
    unsigned seed = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dw << "x" << c.dh << " @" << c.angle);
        const Gray src = randomGray(c.sw, c.ss, c.sh, seed++);
        Gray dst(c.dw, c.ds, c.dh, kUntouched);
        // Has to come before the real call, because it copies dst while the fill is still in
        // place.
        const Gray expected = referenceBilinear(src, dst, c.cx, c.cy, c.angle);
        runBilinear(src, dst, c.cx, c.cy, c.angle);
        EXPECT_EQ(dst.pixels, expected.pixels);
    }
}

// The eight-pixel loop must agree with the scalar loop bit for bit, and both
// with the plain definition, on any image, position and angle.
TEST(BilinearSampler, VectorAndScalarLoopsAgreeOnRandomInputs) {
    std::mt19937 rng(2024);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto integer = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const bool haveVector = imaging::cpuRuns(imaging::CpuLevel::Avx2);
    for (int trial = 0; trial < 400; ++trial) {
        const int sw = integer(1, 70), sh = integer(1, 50);
        // Tight strides make the last row's gathers run into the buffer end.
        const int ss = sw + (trial % 3 == 0 ? 0 : integer(0, 5));
        // Widths on both sides of eight, so the vector loop meets rows shorter than one step as
        // well as rows with a remainder.
        const int dw = integer(1, 45), dh = integer(1, 12);
        const Gray src = randomGray(sw, ss, sh, unsigned(trial));
        const float cx = uniform(-15.0f, sw + 15.0f), cy = uniform(-15.0f, sh + 15.0f);
        const float angle = trial % 7 == 0 ? float(integer(-4, 4) * 90) : uniform(-400.0f, 400.0f);
        const float a = angle / 180.0f * 3.1415925f;
        // Overrides the angle drawn above: a straight trial needs exactly 0 and 1 for sine and
        // cosine.
        const bool straight = trial % 5 == 0;
        const float s = straight ? 0.0f : std::sin(a), c = straight ? 1.0f : std::cos(a);
        SCOPED_TRACE(::testing::Message() << "trial " << trial);

        // Three spare bytes per row catch a loop that writes past the row's width.
        Gray expected(dw, dw + 3, dh, kUntouched);
        referenceSample(src, expected, cx, cy, s, c, straight);
        const imaging::BilinearSumOrder order =
            straight ? imaging::BilinearSumOrder::Straight : imaging::BilinearSumOrder::Rotated;
        Gray scalar(dw, dw + 3, dh, kUntouched);
        imaging::sampleBilinearScalar({src.data(), sw, ss, sh, scalar.data(), dw, scalar.stride,
                                       dh, cx, cy, s, c, order});
        ASSERT_EQ(scalar.pixels, expected.pixels);
        // Without AVX2 the scalar loop has still been checked against the reference. With it, both
        // loops are held to the same expected bytes, so they also agree with each other.
        if (!haveVector) continue;
        // The source ends at its last pixel, right before a guard page.
        const BufferBeforeGuardPage tight(
            std::vector<uint8_t>(src.pixels.begin(), src.pixels.end() - (ss - sw)));
        // The copy in `tight` leaves out the padding after the last row. For width 10, stride 12
        // and 3 rows, 34 of 36 bytes remain and index 33, the last pixel, touches the guard page.
        Gray vector(dw, dw + 3, dh, kUntouched);
        imaging::sampleBilinearAvx2({tight.data(), sw, ss, sh, vector.data(), dw, vector.stride,
                                     dh, cx, cy, s, c, order});
        ASSERT_EQ(vector.pixels, expected.pixels);
    }
}

// A change of one rounding moves a byte only when the value lies within an
// ulp of a rounding boundary, so bit-identity needs many pixels to show.
TEST(BilinearSampler, VectorAndScalarLoopsAgreeOnLargeImages) {
    if (!imaging::cpuRuns(imaging::CpuLevel::Avx2)) GTEST_SKIP() << "no AVX2 on this processor";
    const Gray src = randomGray(700, 704, 600, 77);
    for (float angle : {7.5f, -23.3f, 131.0f, 0.0f}) {
        SCOPED_TRACE(angle);
        const float a = angle / 180.0f * 3.1415925f;
        const bool straight = angle == 0.0f;
        // Needs no special case for the straight angle, as sin(0) is exactly 0 and cos(0) exactly
        // 1.
        const float s = std::sin(a), c = std::cos(a);
        const imaging::BilinearSumOrder order =
            straight ? imaging::BilinearSumOrder::Straight : imaging::BilinearSumOrder::Rotated;
        Gray scalar(512, 512, 512, kUntouched), vector(512, 512, 512, kUntouched);
        // Holds what both loops share. Its destination is null, so each copy must get its own
        // buffer before it is used.
        const imaging::BilinearSampling base{src.data(), 700, 704, 600, nullptr, 512, 512, 512,
                                             350.3f, 299.6f, s, c, order};
        imaging::BilinearSampling onScalar = base, onVector = base;
        onScalar.dst = scalar.data();
        onVector.dst = vector.data();
        imaging::sampleBilinearScalar(onScalar);
        imaging::sampleBilinearAvx2(onVector);
        ASSERT_EQ(vector.pixels, scalar.pixels);
        Gray expected(512, 512, 512, kUntouched);
        referenceSample(src, expected, 350.3f, 299.6f, s, c, straight);
        ASSERT_EQ(scalar.pixels, expected.pixels);
    }
}

TEST(SubGrayBilinear, AlmostStraightCopiesOrInterpolatesByTheCorner) {
    const Gray src = randomGray(100, 100, 100, 5);
    // Corner (40.1, 40.1): within 0.2 of whole pixels, a plain copy of (40, 40).
    Gray copied(21, 21, 21, kUntouched);
    runBilinear(src, copied, 50.1f, 50.1f, 0.0009f);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x) ASSERT_EQ(copied.at(x, y), src.at(40 + x, 40 + y));
    // Corner (40.5, 40.5): every pixel is the rounded mean of four neighbours.
    Gray halfway(21, 21, 21, kUntouched);
    runBilinear(src, halfway, 50.5f, 50.5f, 0.0009f);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x) {
            // Quarters and half-pixel positions are exact in float, so the mean can be compared
            // without tolerance. Adding 0.5 and cutting rounds halves up: 1, 2, 2, 1 average 1.5
            // and give 2.
            const float sum = src.at(40 + x, 40 + y) * 0.25f + src.at(40 + x, 41 + y) * 0.25f +
                              src.at(41 + x, 40 + y) * 0.25f + src.at(41 + x, 41 + y) * 0.25f;
            ASSERT_EQ(halfway.at(x, y), uint8_t(double(sum) + 0.5)) << x << "," << y;
        }
}

TEST(SubGrayBilinear, CornerLeftOfColumnZeroIsInterpolatedNotCopied) {
    // Width 5 about centre 1.1: X0 = -0.9 truncates to 0, which is 0.9 away.
    Gray src(8, 8, 8, 0);
    // A linear ramp, so sampling at sx gives 10 x sx + 20 even where the weights extrapolate.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) src.at(x, y) = uint8_t(10 * x + 20);
    Gray dst(5, 5, 1, kUntouched);
    runBilinear(src, dst, 1.1f, 3.0f, 0.0f);
    // Column 0 samples at -0.9: 1.9·20 - 0.9·30 = 11; the others at k - 0.9.
    const uint8_t expected[] = {11, 21, 31, 41, 51};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(dst.at(x, 0), expected[x]) << x;
}

TEST(SubGrayBilinear, BandLeftOfColumnZeroSaturatesAndFurtherOutIsSkipped) {
    // Destination columns at u = -0.5 and 0.5, sampled at sx = centreX -+ 0.5
    // (a turn of 0.01 degrees); sources are constant down each column.
    const struct {
        uint8_t col0, col1;
        float centreX;
        uint8_t left, right;  // expected destination pixels
    } cases[] = {
        {0, 254, 0.0f, 0, 127},             // -127 stays 0 instead of wrapping to 130
        {254, 0, 0.0f, 255, 127},           // 381 stays 255 instead of wrapping to 125
        {100, 50, 0.0f, 125, 75},           // 1.5·100 - 0.5·50
        {100, 50, -0.6f, kUntouched, 105},  // -1.1 is outside; -0.1 is in the band
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.col0) << "," << int(c.col1) << " @" << c.centreX);
        Gray src(6, 6, 6, 0);
        // With equal values down each column, the tiny vertical shift from the 0.01 degree turn
        // cannot affect the result.
        for (int y = 0; y < 6; ++y) src.at(0, y) = c.col0, src.at(1, y) = c.col1;
        Gray dst(2, 2, 1, kUntouched);
        runBilinear(src, dst, c.centreX, 2.5f, 0.01f);
        EXPECT_EQ(dst.at(0, 0), c.left);
        EXPECT_EQ(dst.at(1, 0), c.right);
    }
}

TEST(SubGrayBilinear, HostileCentresAndAnglesWriteNothingOutside) {
    const Gray src = randomGray(16, 16, 16, 9);
    // Rows with angle 0 take the straight path and the others the rotated one. An infinite angle
    // makes sine and cosine NaN, and with them every position. 3e9 is beyond the range of a 32-bit
    // int, so the range check has to precede the conversion.
    const struct {
        float cx, cy, angle;
    } cases[] = {{kNaN, 8, 30},  {8, kNaN, 0},   {kInf, 8, 30}, {8, -kInf, 0},
                 {3e9f, 8, 30},  {8, -3e9f, 0},  {8, 8, kInf},  {8, 8, -kInf},
                 {-3e38f, 3e38f, 45}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cx << "," << c.cy << " @" << c.angle);
        Gray dst(8, 8, 8, kUntouched);
        runBilinear(src, dst, c.cx, c.cy, c.angle);
        EXPECT_EQ(dst.pixels, std::vector<uint8_t>(64, kUntouched));
        runNearest(src, dst, c.cx, c.cy, c.angle);
        EXPECT_EQ(dst.pixels, std::vector<uint8_t>(64, kUntouched));
    }
}

TEST(SubGray, InvalidArgumentsWriteNothing) {
    const Gray src = randomGray(16, 16, 16, 3);
    Gray dst(8, 8, 8, kUntouched);
    // Each row spoils one argument: a zero or negative size, a null pointer, or a stride one less
    // than the width. Two angles send it down the straight and the rotated path. All calls share
    // one destination, so a single check at the end covers them.
    const struct {
        const uint8_t* src;
        int sw, ss, sh;
        uint8_t* dst;
        int dw, ds, dh;
    } cases[] = {
        {src.data(), 0, 16, 16, dst.data(), 8, 8, 8},  {src.data(), 16, 16, -2, dst.data(), 8, 8, 8},
        {src.data(), 16, 16, 16, dst.data(), 0, 8, 8}, {src.data(), 16, 16, 16, dst.data(), 8, 8, 0},
        {nullptr, 16, 16, 16, dst.data(), 8, 8, 8},    {src.data(), 16, 16, 16, nullptr, 8, 8, 8},
        {src.data(), 16, 15, 16, dst.data(), 8, 8, 8}, {src.data(), 16, 16, 16, dst.data(), 8, 7, 8},
    };
    for (const auto& c : cases)
        for (float angle : {0.0f, 20.0f}) {
            imaging::subGrayBilinear(c.src, c.sw, c.ss, c.sh, c.dst, c.dw, c.ds, c.dh, 8, 8, angle);
            imaging::subGrayNearest(c.src, c.sw, c.ss, c.sh, c.dst, c.dw, c.ds, c.dh, 8, 8, angle);
        }
    EXPECT_EQ(dst.pixels, std::vector<uint8_t>(64, kUntouched));
}

TEST(SubGrayNearest, QuarterTurnTakesThePixelAtCentreMinusVPlusU) {
    const Gray src = randomGray(10, 12, 10, 17);
    Gray dst(10, 10, 10, kUntouched);
    runNearest(src, dst, 4.5f, 4.5f, 90.0f);
    // (4.5 - v, 4.5 + u) = (9 - y, x); column 9 and row 9 of the source are never sampled.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // Rotated sampling stops before the last source column and row, so 9 is out of range:
            // y = 0 would need column 9 and x = 9 would need row 9. Elsewhere (2, 3), for example,
            // takes source pixel (6, 2).
            const bool sampled = y != 0 && x != 9;
            EXPECT_EQ(dst.at(x, y), sampled ? src.at(9 - y, x) : kUntouched) << x << "," << y;
        }
}

TEST(SubGrayNearest, RotatedMatchesThePlainDefinition) {
    const Gray src = randomGray(30, 33, 25, 23);
    for (float angle : {7.5f, -61.0f, 200.0f}) {
        SCOPED_TRACE(angle);
        Gray dst(17, 18, 14, kUntouched);
        runNearest(src, dst, 12.3f, 9.8f, angle);
        const float a = angle / 180.0f * 3.1415925f, s = std::sin(a), c = std::cos(a);
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 17; ++x) {
                const float u = float(x) - 8.0f, v = float(y) - 6.5f;
                const double nx = std::trunc(double((u * c - v * s) + 12.3f) + 0.5);
                const double ny = std::trunc(double((u * s + v * c) + 9.8f) + 0.5);
                // The limits 29 and 24 are one below the source's 30 x 25. At the other end
                // truncation lets positions down to just above -1.5 count as 0: -1.2 + 0.5 = -0.7
                // becomes 0.
                const bool inside = nx >= 0 && ny >= 0 && nx < 29 && ny < 24;
                EXPECT_EQ(dst.at(x, y), inside ? src.at(int(nx), int(ny)) : kUntouched);
            }
    }
}

// The plain definition of the rotated nearest sampling.
void referenceNearest(const Gray& src, Gray& dst, float cx, float cy, float s, float c) {
    for (int y = 0; y < dst.height; ++y)
        for (int x = 0; x < dst.width; ++x) {
            const float u = float(x) - float(dst.width - 1) * 0.5f;
            const float v = float(y) - float(dst.height - 1) * 0.5f;
            // The position is summed in float, but 0.5 is added in double. In float the largest
            // value below 0.5 plus 0.5 would round up to 1 and pick the next pixel; in double it
            // stays below 1 and gives 0.
            const double nx = std::trunc(double((u * c - v * s) + cx) + 0.5);
            const double ny = std::trunc(double((u * s + v * c) + cy) + 0.5);
            if (nx >= 0 && ny >= 0 && nx < src.width - 1 && ny < src.height - 1)
                dst.at(x, y) = src.at(int(nx), int(ny));
        }
}

TEST(NearestSampler, VectorAndScalarLoopsAgreeOnRandomInputs) {
    std::mt19937 rng(77);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto integer = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(::testing::Message() << "trial " << trial);
        const int sw = integer(1, 70), sh = integer(1, 50), ss = sw + integer(0, 3);
        const int dw = integer(1, 45), dh = integer(1, 12);
        const Gray src = randomGray(sw, ss, sh, unsigned(trial));
        // Centres on half pixels put positions exactly on the rounding edges.
        const float cx = trial % 4 == 0 ? float(integer(-10, sw + 10)) + 0.5f
                                        : uniform(-15.0f, sw + 15.0f);
        const float cy = uniform(-15.0f, sh + 15.0f);
        const float angle = trial % 6 == 0 ? float(integer(-4, 4) * 90) : uniform(-400.0f, 400.0f);
        const float a = angle / 180.0f * 3.1415925f, s = std::sin(a), c = std::cos(a);
        Gray expected(dw, dw + 2, dh, kUntouched);
        referenceNearest(src, expected, cx, cy, s, c);
        Gray scalar(dw, dw + 2, dh, kUntouched);
        imaging::sampleNearestScalar(
            {src.data(), sw, ss, sh, scalar.data(), dw, scalar.stride, dh, cx, cy, s, c});
        ASSERT_EQ(scalar.pixels, expected.pixels);
        if (!imaging::cpuRuns(imaging::CpuLevel::Avx2)) continue;
        const BufferBeforeGuardPage tight(
            std::vector<uint8_t>(src.pixels.begin(), src.pixels.end() - (ss - sw)));
        Gray vector(dw, dw + 2, dh, kUntouched);
        imaging::sampleNearestAvx2(
            {tight.data(), sw, ss, sh, vector.data(), dw, vector.stride, dh, cx, cy, s, c});
        ASSERT_EQ(vector.pixels, expected.pixels);
    }
}

TEST(SubGrayNearest, StraightCropsTheRoundedCorner) {
    const Gray src = randomGray(20, 20, 20, 29);
    // The corner is the centre minus 1.5, plus 0.5, truncated toward zero. 10.4 gives 9.4 and so
    // 9; 0.2 gives -0.8 and so 0; -0.9 gives -1.9 and so -1, which leaves the first destination
    // column unwritten.
    const struct {
        float cx, cy;
        int x0, y0;
    } cases[] = {{10.5f, 10.5f, 9, 9}, {10.4f, 10.6f, 9, 9}, {1.0f, 0.2f, 0, 0}, {-0.9f, 3.0f, -1, 2}};
    for (const auto& c : cases) {
        Gray dst(4, 4, 4, kUntouched);
        runNearest(src, dst, c.cx, c.cy, 0.0005f);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const int sx = c.x0 + x, sy = c.y0 + y;
                const bool inside = sx >= 0 && sy >= 0 && sx < 20 && sy < 20;
                EXPECT_EQ(dst.at(x, y), inside ? src.at(sx, sy) : kUntouched)
                    << c.cx << "," << c.cy << " at " << x << "," << y;
            }
    }
}

// The GPU half on the stand-in device, through the GPU choice.
class SubGrayBilinearOnGpu : public ::testing::Test {
protected:
    void SetUp() override {
        env.build();
        // A fatal failure in SetUp keeps the test body from running, so no crop is tried on an
        // environment that was not built.
        ASSERT_TRUE(env.isBuilt());
    }
    void run(const Gray& src, Gray& dst, float cx, float cy, float angle) {
        tarvik::subGrayBilinear(env, src.data(), src.width, src.stride, src.height, dst.data(),
                                dst.width, dst.stride, dst.height, cx, cy, angle, true);
    }
    // Must stay declared before env, which is constructed from it; members are initialised in
    // order of declaration.
    gpu::StandinDevice device;
    gpu::CudaEnv env{device};
};

TEST_F(SubGrayBilinearOnGpu, RotatedCropsRunOnTheDeviceAboutTheTruncatedCentre) {
    const Gray src = randomGray(60, 64, 50, 31);
    const struct {
        float cx, cy, angle;
        // The whole-number centre the device call is expected to get, cut toward zero: -3.9
        // becomes -3, where rounding down would give -4.
        int icx, icy;
    } cases[] = {{30.7f, 20.2f, 7.5f, 30, 20}, {-3.9f, 10.5f, -40.0f, -3, 10}, {kNaN, 5, 30, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cx << "," << c.cy);
        Gray viaToolkit(25, 25, 20, kUntouched);
        run(src, viaToolkit, c.cx, c.cy, c.angle);
        Gray direct(25, 25, 20, kUntouched);
        // NaN has no whole-number centre to pass to the direct call, so the expected picture is
        // written by hand. It is all zeros, because the device path sets outside pixels to 0
        // instead of leaving them alone.
        if (std::isnan(c.cx)) {
            direct.pixels.assign(direct.pixels.size(), 0);  // every position is outside
        } else {
            gpu::subGrayBilinearCuda(env, src.data(), 60, 64, 50, direct.data(), 25, 25, 20, c.icx,
                                     c.icy, c.angle);
        }
        EXPECT_EQ(viaToolkit.pixels, direct.pixels);
    }
}

TEST_F(SubGrayBilinearOnGpu, GivesTheCpuResultExceptOutsidePixels) {
    // Integer centres, so the only differences the callers see are the zeros
    // outside (the device rounds one multiply-add fewer, which may move a value by 1).
    const Gray src = randomGray(40, 40, 40, 37);
    for (float angle : {7.5f, 33.0f, -90.0f, 180.0f}) {
        SCOPED_TRACE(angle);
        Gray cpu(60, 61, 55, kUntouched);  // larger than the source
        runBilinear(src, cpu, 20.0f, 19.0f, angle);
        // The same crop over a different fill. A byte equal in both runs was written by the crop,
        // while an unwritten one still shows 0xAB against 0x54. The one padding byte per row
        // therefore counts as outside, and 0 is expected there too.
        Gray cpuOther(60, 61, 55, 0x54);
        runBilinear(src, cpuOther, 20.0f, 19.0f, angle);
        Gray gpu(60, 61, 55, kUntouched);
        run(src, gpu, 20.0f, 19.0f, angle);
        int inside = 0, outside = 0, differing = 0;
        for (size_t i = 0; i < cpu.pixels.size(); ++i) {
            const bool written = cpu.pixels[i] == cpuOther.pixels[i];
            if (!written) {
                ++outside;
                EXPECT_EQ(gpu.pixels[i], 0) << i;
                continue;
            }
            ++inside;
            EXPECT_LE(std::abs(int(gpu.pixels[i]) - int(cpu.pixels[i])), 1) << i;
            differing += gpu.pixels[i] != cpu.pixels[i];
        }
        // Guards against an empty comparison: both kinds of pixel must be plentiful. Differences
        // of 1 must stay rare as well, under one pixel in fifty, so with 1500 inside fewer than 30
        // may differ.
        EXPECT_GT(inside, 1000);
        EXPECT_GT(outside, 1000);
        EXPECT_LT(differing, inside / 50);
    }
}

TEST_F(SubGrayBilinearOnGpu, StraightCropsStayOnTheCpu) {
    const Gray src = randomGray(30, 30, 30, 41);
    Gray viaGpuFlag(10, 10, 10, kUntouched);
    run(src, viaGpuFlag, 14.7f, 14.2f, 0.0009f);
    Gray cpu(10, 10, 10, kUntouched);
    runBilinear(src, cpu, 14.7f, 14.2f, 0.0009f);
    EXPECT_EQ(viaGpuFlag.pixels, cpu.pixels);
    // Equal pixels alone would not tell where the crop ran; a launch count of zero shows that the
    // device did no work.
    EXPECT_EQ(device.launchCount(), 0);
}

}  // namespace
