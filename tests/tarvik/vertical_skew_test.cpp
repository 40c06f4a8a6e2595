#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <tuple>
#include <vector>

#include "gpu/cuda_env.h"
#include "gpu/skew_vertical_cuda.h"
#include "gpu/standin_device.h"
#include "inspection/gpu_or_cpu.h"

namespace {

using gpu::CudaEnv;
using gpu::StandinDevice;
using gpu::StandinSettings;

// A small owning 24-bit image.
struct Dib {
    int width = 0, stride = 0, height = 0;
    std::vector<uint8_t> bytes;

    Dib(int w, int s, int h, uint8_t fill = 0)
        : width(w), stride(s), height(h), bytes(size_t(s) * h, fill) {}
    uint8_t& at(int x, int y, int c) { return bytes[size_t(y) * stride + 3 * x + c]; }
    uint8_t at(int x, int y, int c) const { return bytes[size_t(y) * stride + 3 * x + c]; }
    uint8_t* data() { return bytes.data(); }
    const uint8_t* data() const { return bytes.data(); }
};

// The padding bytes are random as well, so a stray write into them is noticed when whole buffers
// are compared. The seed fixes the sequence, which makes a failing case repeatable.
Dib randomDib(int w, int s, int h, unsigned seed) {
    Dib d(w, s, h);
    std::mt19937 rng(seed);
    for (auto& b : d.bytes) b = uint8_t(rng());
    return d;
}

// Clamping comes before the cast because converting an out-of-range double to uint8_t is
// undefined. 306.0 gives 255, -51.0 gives 0 and 99.9 gives 99.
uint8_t clampTrunc(double v) { return uint8_t(std::clamp(std::trunc(v), 0.0, 255.0)); }

// The CPU shear written out plainly.
void referenceCpu(const Dib& src, int srcY, int rows, float shift, Dib& dst, int dstY) {
    // A negative destination row moves the source start down by the same amount, and the row count
    // stays as it was: srcY 4 with dstY -3 becomes srcY 7 with dstY 0.
    if (dstY < 0) srcY -= dstY, dstY = 0;
    if (srcY >= src.height || dstY >= dst.height) return;
    const float slope = -(shift / float(src.width));
    for (int r = 0; r < rows && dstY + r < dst.height; ++r) {
        const float base = float(srcY + r);
        for (int x = 0; x < dst.width; ++x) {
            const float sy = float(x) * slope + base;
            const double t = std::trunc(double(sy));
            // Truncation towards zero lets sy in (-1, 0) through as row 0, while the upper bound
            // keeps row iy + 1 inside the source. Columns beyond the source width and samples
            // outside the range keep the destination's bytes.
            if (!(t >= 0 && t < src.height - 1) || x >= src.width) continue;
            const int iy = int(t);
            const float f = sy - float(iy);
            for (int c = 0; c < 3; ++c)
                dst.at(x, dstY + r, c) = clampTrunc(double(float(src.at(x, iy + 1, c)) * f) +
                                                    double(src.at(x, iy, c)) * (1.0 - double(f)));
        }
    }
}

// The device's shear written out plainly: band rows from `top`, fused
// multiply-adds. dstY >= 0.
void referenceGpu(const Dib& src, int srcY, int rows, float shift, Dib& dst, int dstY) {
    if (srcY >= src.height || dstY >= dst.height) return;
    int top = srcY;
    // A positive shift reads rows above srcY, so the band starts higher. With srcY 20, shift 9 and
    // 15 rows, top is 11 - 1 = 10, off is 10 and bandRows is min(60 - 10, 29) = 29 for a source 60
    // rows high.
    if (shift > 0) top = int(std::trunc(float(srcY) - shift)) - 1;
    top = std::max(top, 0);
    const int bandRows =
        std::min(src.height - top, int(std::trunc(std::fabs(shift) + float(rows) + 5.0f)));
    const int off = srcY - top;
    const float slope = -shift / float(src.width);
    for (int y = 0; y < std::min(dst.height - dstY, rows); ++y)
        for (int x = 0; x < dst.width; ++x) {
            // sy counts from the top of the band, not of the source, and is rounded once. Its
            // fraction can therefore differ in the last bits from referenceCpu's, so the two
            // references are not interchangeable.
            const float sy = std::fma(float(x), slope, float(y + off));
            const double t = std::trunc(double(sy));
            if (!(t >= 0 && t < bandRows - 1) || x >= src.width) continue;
            const int iy = int(t);
            const float f = sy - float(iy);
            for (int c = 0; c < 3; ++c)
                dst.at(x, dstY + y, c) = clampTrunc(
                    std::fma(1.0 - double(f), double(src.at(x, top + iy, c)),
                             double(f * float(src.at(x, top + iy + 1, c)))));
        }
}

class VerticalSkew : public ::testing::Test {
protected:
    void SetUp() override {
        env.build();
        ASSERT_TRUE(env.isBuilt());
    }
    void run(const Dib& src, int srcY, int rows, float shift, Dib& dst, int dstY, bool useGpu) {
        tarvik::skewVerticalDIB(env, src.data(), src.width, src.stride, src.height, srcY, rows,
                                shift, dst.data(), dst.width, dst.stride, dst.height, dstY,
                                useGpu);
    }
    // The device is declared first because env is constructed from it; members are destroyed in
    // reverse order, so env goes before the device.
    StandinDevice device;
    CudaEnv env{device};
};

TEST_F(VerticalSkew, BothPathsMatchThePlainComputation) {
    const struct {
        int w, stride, h, srcY, rows;
        float shift;
        int dw, dstride, dh, dstY;
    } cases[] = {
        {64, 195, 40, 0, 40, 7.5f, 64, 195, 40, 0},      // whole image, padded rows
        {64, 192, 40, 0, 40, -12.25f, 64, 192, 40, 0},   // whole image, upwards
        {50, 152, 60, 20, 15, 9.0f, 50, 150, 30, 5},     // band read from rows above srcY
        {50, 150, 60, 10, 30, -4.5f, 60, 183, 20, 3},    // destination wider than the source
        {80, 240, 30, 0, 30, 30.0f, 40, 121, 30, 0},     // narrower; shift of the whole height
        {30, 90, 20, 15, 40, 2.0f, 30, 90, 50, 0},       // more rows than the source holds
        {1, 3, 10, 0, 10, 3.0f, 1, 4, 10, 0},            // one column: a straight copy
        {40, 120, 30, -5, 20, 6.0f, 40, 120, 30, 0},     // band starting above the image
    };
    unsigned seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " srcY " << c.srcY << " shift "
                                          << c.shift << " dstY " << c.dstY);
        const Dib src = randomDib(c.w, c.stride, c.h, seed++);
        const Dib before = randomDib(c.dw, c.dstride, c.dh, seed++);
        // The four copies share one random starting content, so the comparisons also cover the
        // padding and the pixels the shear must leave alone.
        Dib cpu = before, gpu = before, expectCpu = before, expectGpu = before;
        run(src, c.srcY, c.rows, c.shift, cpu, c.dstY, false);
        run(src, c.srcY, c.rows, c.shift, gpu, c.dstY, true);
        referenceCpu(src, c.srcY, c.rows, c.shift, expectCpu, c.dstY);
        referenceGpu(src, c.srcY, c.rows, c.shift, expectGpu, c.dstY);
        EXPECT_EQ(cpu.bytes, expectCpu.bytes);
        EXPECT_EQ(gpu.bytes, expectGpu.bytes);
        EXPECT_EQ(device.liveAllocations(), 0u);
    }
}

TEST_F(VerticalSkew, NegativeDestinationRowStartsFurtherDownTheSource) {
    // dstY -3 is srcY + 3 into row 0, for the full 12 rows: rows 12 and 13 keep theirs.
    const Dib src = randomDib(20, 60, 30, 11);
    for (bool useGpu : {false, true}) {
        Dib viaNegative(20, 60, 14, 0x33), expected(20, 60, 14, 0x33);
        run(src, 4, 12, 3.0f, viaNegative, -3, useGpu);
        (useGpu ? referenceGpu : referenceCpu)(src, 7, 12, 3.0f, expected, 0);
        EXPECT_EQ(viaNegative.bytes, expected.bytes) << useGpu;
    }
}

TEST_F(VerticalSkew, WholeImageOnTheDeviceEqualsTheCpuButForFusedRounding) {
    for (float shift : {13.7f, -6.3f, 2.0f}) {
        SCOPED_TRACE(shift);
        const Dib src = randomDib(97, 300, 61, 21);
        Dib cpu(97, 300, 61, 0x5A), gpu(97, 300, 61, 0x5A);
        run(src, 0, 61, shift, cpu, 0, false);
        run(src, 0, 61, shift, gpu, 0, true);
        size_t differing = 0;
        for (size_t i = 0; i < cpu.bytes.size(); ++i) {
            const int d = std::abs(int(cpu.bytes[i]) - int(gpu.bytes[i]));
            if (d != 0) ++differing;
            EXPECT_LE(d, 1) << "byte " << i;
        }
        // The buffer holds 300 * 61 = 18300 bytes, so at most 182 may differ, each by 1.
        EXPECT_LT(differing, cpu.bytes.size() / 100);
    }
}

TEST_F(VerticalSkew, EdgeCasesOnBothPaths) {
    for (bool useGpu : {false, true}) {
        SCOPED_TRACE(useGpu ? "gpu" : "cpu");
        // shift 10 over 100 columns: column 50 reads 5 rows above, column 0 stays.
        // On the device the fused multiply-add lands just short of the row, so
        // its value may come out one lower.
        const int tolerance = useGpu ? 1 : 0;
        const Dib src = randomDib(100, 300, 40, 31);
        Dib dst(100, 300, 40, 0xC3);
        run(src, 0, 40, 10.0f, dst, 0, useGpu);
        // Row 4 of column 50 would sample row -1, which is skipped, so the check starts at 5. It
        // stops before 39 because column 0 has no row 40 to blend with there.
        for (int y = 5; y < 39; ++y)
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(dst.at(50, y, c), src.at(50, y - 5, c), tolerance) << y;
                EXPECT_EQ(dst.at(0, y, c), src.at(0, y, c)) << y;
            }
        // The last source row is never the upper of the two rows: column 0 of
        // the last row keeps its value.
        for (int c = 0; c < 3; ++c) EXPECT_EQ(dst.at(0, 39, c), 0xC3);

        // Samples in (-1, 0) truncate to row 0 and extrapolate; the result
        // saturates instead of wrapping.
        for (const auto& [row0, row1, expected] :
             {std::tuple{255, 0, 255}, std::tuple{0, 255, 0}}) {
            // Two source rows leave row 0 as the only possible upper row. With 255 over 0, x = 1
            // gives 255 * 1.2 = 306, saturated to 255; with 0 over 255 it gives 255 * -0.2 = -51,
            // saturated to 0. At x = 5 sy reaches -1 and the fill value 7 stays.
            Dib two(10, 30, 2, 0);
            for (int x = 0; x < 10; ++x)
                for (int c = 0; c < 3; ++c) two.at(x, 0, c) = row0, two.at(x, 1, c) = row1;
            Dib out(10, 30, 1, 7);
            run(two, 0, 1, 2.0f, out, 0, useGpu);  // x = 1..4: sy = -0.2 .. -0.8
            EXPECT_EQ(out.at(0, 0, 1), row0);
            for (int x = 1; x <= 4; ++x) EXPECT_EQ(out.at(x, 0, 1), expected) << x;
            for (int x = 5; x < 10; ++x) EXPECT_EQ(out.at(x, 0, 1), 7) << x;  // sy <= -1
        }
    }
}

TEST_F(VerticalSkew, ShiftsBelowATenthCopyAndClearTheBand) {
    const Dib src = randomDib(12, 36, 8, 41);
    for (float shift : {0.05f, -0.099f, 0.0f})
        for (bool useGpu : {false, true}) {
            // Destination rows take 45 bytes against the source's 36. Source rows 3 to 7 land in
            // rows 0 to 4; the band's remaining rows 5 to 8, and bytes 36 to 44 of each band row,
            // must be zero.
            Dib dst(14, 45, 10, 0x77);
            run(src, 2, 9, shift, dst, -1, useGpu);  // source rows 3.. into rows 0..8
            for (int y = 0; y < 10; ++y)
                for (int i = 0; i < 45; ++i) {
                    const uint8_t got = dst.bytes[size_t(y) * 45 + i];
                    if (y == 9) EXPECT_EQ(got, 0x77);  // beyond the band
                    else if (y < 5 && i < 36) EXPECT_EQ(got, src.bytes[size_t(y + 3) * 36 + i]);
                    else EXPECT_EQ(got, 0) << y << "," << i;  // cleared
                }
        }
    // These small shifts are copied without a launch even when the device is asked for.
    EXPECT_EQ(device.launchCount(), 0);
}

TEST_F(VerticalSkew, LaunchCoversTheDestinationBandWithSquareBlocks) {
    const Dib src = randomDib(640, 1920, 600, 51);
    Dib dst(640, 1920, 480, 0);
    run(src, 60, 480, 3.0f, dst, 0, true);
    // 640 / 32 = 20 blocks across and 480 / 32 = 15 down. The source band is deeper, 3 + 480 + 5 =
    // 488 rows by referenceGpu's rule, and would need 16.
    EXPECT_EQ(device.lastBlock().x, 32u);
    EXPECT_EQ(device.lastBlock().y, 32u);
    EXPECT_EQ(device.lastGrid().x, 20u);
    EXPECT_EQ(device.lastGrid().y, 15u);
}

TEST_F(VerticalSkew, UnusableArgumentsWriteNothing) {
    const Dib src = randomDib(10, 30, 10, 61);
    // Each row spoils one argument of a usable 10 by 10 call, except the last, where srcY and dstY
    // are wrong only together: 5 + 5 = 10 is past the last source row.
    const struct {
        bool nullSrc, nullDst;
        int w, srcStride, srcHeight, srcY, rows, dw, dstStride, dh, dstY;
    } cases[] = {
        {true, false, 10, 30, 10, 0, 10, 10, 30, 10, 0},    // null source
        {false, true, 10, 30, 10, 0, 10, 10, 30, 10, 0},    // null destination
        {false, false, 0, 30, 10, 0, 10, 10, 30, 10, 0},    // no columns
        {false, false, 10, 29, 10, 0, 10, 10, 30, 10, 0},   // source stride short of its row
        {false, false, 10, 30, 10, 0, 0, 10, 30, 10, 0},    // no rows
        {false, false, 10, 30, 10, 0, 10, 10, 29, 10, 0},   // destination stride short
        {false, false, 10, 30, 10, 10, 10, 10, 30, 10, 0},  // band below the source
        {false, false, 10, 30, 10, 0, 10, 10, 30, 10, 10},  // band below the destination
        {false, false, 10, 30, 10, 5, 10, 10, 30, 10, -5},  // srcY - dstY past the end
    };
    // The two shifts take the copying and the shearing route, so the argument checks have to hold
    // for both.
    for (const auto& c : cases)
        for (float shift : {0.05f, 4.0f})
            for (bool useGpu : {false, true}) {
                Dib dst(10, 30, 10, 0x44);
                tarvik::skewVerticalDIB(env, c.nullSrc ? nullptr : src.data(), c.w, c.srcStride,
                                        c.srcHeight, c.srcY, c.rows, shift,
                                        c.nullDst ? nullptr : dst.data(), c.dw, c.dstStride,
                                        c.dh, c.dstY, useGpu);
                EXPECT_EQ(dst.bytes, std::vector<uint8_t>(300, 0x44));
            }
    EXPECT_EQ(device.mallocCount(), 0);
}

// The GPU half reports whether the device did the shear; when it could not,
// dst is untouched and no buffer is left behind.
TEST(VerticalSkewCuda, ReportsWhetherTheDeviceSheared) {
    const Dib src = randomDib(16, 48, 16, 71);
    StandinSettings allocation1, allocation2, launchFails;
    allocation1.failAllocationNumber = 1;
    allocation2.failAllocationNumber = 2;
    launchFails.launchError = gpu::kCudaErrorInvalidConfiguration;
    const struct {
        const char* name;
        StandinSettings settings;
        bool build, sheared;
    } cases[] = {
        {"working device", {}, true, true},
        {"never built", {}, false, false},
        {"first buffer fails", allocation1, true, false},
        {"second buffer fails", allocation2, true, false},
        {"launch fails", launchFails, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are given at construction, so each case needs its own device. The fixture above
        // would not do here, since its SetUp builds env and one case needs it unbuilt.
        StandinDevice device(c.settings);
        CudaEnv env(device);
        if (c.build) env.build();
        const Dib before(16, 48, 16, 0x5A);
        Dib dst = before;
        EXPECT_EQ(gpu::skewVerticalDIBCuda(env, src.data(), 16, 48, 16, 0, 16, 5.0f, dst.data(),
                                           16, 48, 16, 0),
                  c.sheared);
        // The source is random and the destination a constant fill, so a completed shear must
        // change something and a failed one must change nothing.
        EXPECT_EQ(dst.bytes == before.bytes, !c.sheared);
        EXPECT_EQ(device.liveAllocations(), 0u);
        EXPECT_EQ(device.launchCount(), c.sheared ? 1 : 0);
    }
}

}  // namespace
