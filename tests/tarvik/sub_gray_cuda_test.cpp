#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "gpu/cuda_env.h"
#include "gpu/launch_layout.h"
#include "gpu/standin_device.h"
#include "gpu/sub_gray_cuda.h"
#include "support/gray_image.h"

namespace {

using gpu::CudaEnv;
using gpu::StandinDevice;
using gpu::StandinSettings;

using testing_support::Gray;
using testing_support::randomGray;

// The kernel's formula written out plainly, one pixel at a time, for comparison.
Gray referenceRotated(Gray& src, int dw, int ds, int dh, int cx, int cy, float angleDeg) {
    // Below 0.001 degrees the turn is dropped and sine 0, cosine 1 are used, so 0.0005 samples an
    // upright grid.
    float s = 0.0f, c = 1.0f;
    if (double(std::fabs(angleDeg)) >= 0.001) {
        const float a = angleDeg / 180.0f * 3.1415925f;
        s = std::sin(a);
        c = std::cos(a);
    }
    // Starts at zero, so pixels skipped below and the row padding are expected as zeros.
    Gray dst(dw, ds, dh, 0);
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            const float u = float(x) - float(dw - 1) * 0.5f;
            const float v = float(y) - float(dh - 1) * 0.5f;
            const float sx = float(cx) + (u * c - v * s);
            // std::fma rounds once where a separate multiply and add round twice. The test
            // compares exact bytes, so which steps are fused is part of the formula.
            const float sy = float(cy) + std::fma(u, s, v * c);
            const double tx = std::trunc(double(sx)), ty = std::trunc(double(sy));
            // Truncation goes towards zero, so sx = -0.5 counts as column 0 and is kept with fx =
            // -0.5. The upper limit is one short because column ix + 1 and row iy + 1 are read
            // too: in an 80 wide source sx = 79 is skipped.
            if (tx < 0 || ty < 0 || tx >= src.width - 1 || ty >= src.height - 1) continue;
            const int ix = int(tx), iy = int(ty);
            const float fx = sx - float(ix), fy = sy - float(iy);
            float t = ((1 - fx) * fy) * float(src.at(ix, iy + 1));
            t = std::fma((1 - fx) * (1 - fy), float(src.at(ix, iy)), t);
            t = std::fma(fx * (1 - fy), float(src.at(ix + 1, iy)), t);
            t = std::fma(fx * fy, float(src.at(ix + 1, iy + 1)), t);
            // A negative fraction gives weights outside 0..1, so the sum can leave the byte range
            // and is clamped before the cast.
            const double r = std::trunc(double(t) + 0.5);
            dst.at(x, y) = static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
        }
    return dst;
}

class SubGrayCuda : public ::testing::Test {
protected:
    void SetUp() override {
        env.build();
        ASSERT_TRUE(env.isBuilt());
    }
    void run(Gray& src, Gray& dst, int cx, int cy, float angle) {
        gpu::subGrayBilinearCuda(env, src.pixels.data(), src.width, src.stride, src.height,
                                 dst.pixels.data(), dst.width, dst.stride, dst.height, cx, cy, angle);
    }
    // Declared before env, which is constructed from it and is therefore destroyed first.
    StandinDevice device;
    CudaEnv env{device};
};

TEST_F(SubGrayCuda, MatchesTheFormulaWithOutsideAndPaddingZero) {
    const struct {
        int sw, ss, sh, dw, ds, dh, cx, cy;
        float angle;
    } cases[] = {
        {64, 64, 48, 21, 24, 17, 30, 20, 7.5f},     // inside, padded destination
        {64, 67, 48, 40, 40, 40, 5, 5, -33.0f},     // hangs over the top-left corner
        {50, 52, 50, 120, 121, 90, 25, 25, 90.0f},  // larger than the source
        {30, 30, 30, 10, 10, 10, 15, 15, 0.0005f},  // straight: integer-centre sampling
        {80, 80, 60, 33, 36, 31, 79, 59, 180.0f},   // centre on the last pixel
        {16, 16, 16, 8, 8, 8, 8, 8, 1e30f},         // angle whose sine is not finite
    };
    unsigned seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dw << "x" << c.dh << " @" << c.angle);
        Gray src = randomGray(c.sw, c.ss, c.sh, seed++);
        // The non-zero fill exposes bytes the call fails to write, since the reference holds zeros
        // outside and in the padding.
        Gray dst(c.dw, c.ds, c.dh, 0xAB);
        run(src, dst, c.cx, c.cy, c.angle);
        const Gray expected = referenceRotated(src, c.dw, c.ds, c.dh, c.cx, c.cy, c.angle);
        EXPECT_EQ(dst.pixels, expected.pixels);
        EXPECT_EQ(device.liveAllocations(), 0u);
        EXPECT_EQ(env.allocDevice(1), 0);  // no slot left outstanding
        env.freeDevice(0);
    }
}

TEST_F(SubGrayCuda, SamplesLeftOfColumnZeroSaturateInsteadOfWrapping) {
    // Centre 0 with a half-pixel offset puts destination column 0 at sx = -0.5:
    // weight 1.5 on column 0 and -0.5 on column 1.
    const struct {
        uint8_t col0, col1, expected;
    } cases[] = {{0, 255, 0}, {255, 0, 255}, {100, 50, 125}};
    for (const auto& c : cases) {
        Gray src(4, 4, 4, 0);
        for (int y = 0; y < 4; ++y) src.at(0, y) = c.col0, src.at(1, y) = c.col1;
        Gray dst(2, 2, 1, 7);
        // One row at centre 1 gives sy = 1 exactly, so just the columns mix: 1.5 x 100 - 0.5 x 50
        // = 125, while 0 and 255 give -127.5, clamped to 0.
        run(src, dst, 0, 1, 0.0f);
        EXPECT_EQ(dst.at(0, 0), c.expected) << int(c.col0) << "," << int(c.col1);
    }
}

TEST_F(SubGrayCuda, LaunchCoversTheDestinationWithSquareBlocks) {
    Gray src = randomGray(200, 200, 200, 9);
    Gray dst(100, 100, 60);
    run(src, dst, 100, 100, 10.0f);
    EXPECT_EQ(device.lastBlock().x, 32u);
    EXPECT_EQ(device.lastBlock().y, 32u);
    EXPECT_EQ(device.lastGrid().x, 4u);
    EXPECT_EQ(device.lastGrid().y, 2u);
}

// A square of the given side must fit in maxThreads: 512 gives 22, as 22 x 22 = 484 but 23 x 23 =
// 529. The grid rounds up, so 100 / 22 needs 5 blocks, whereas 64 / 32 is exactly 2.
TEST(LaunchLayout, Table) {
    const struct {
        int maxThreads, w, h;
        unsigned side, gx, gy;
    } cases[] = {{1024, 100, 60, 32, 4, 2}, {512, 100, 60, 22, 5, 3}, {1024, 64, 32, 32, 2, 1},
                 {1024, 1, 1, 32, 1, 1},   {1, 3, 2, 1, 3, 2},      {1023, 31, 31, 31, 1, 1}};
    for (const auto& c : cases) {
        const gpu::LaunchLayout l = gpu::launchLayoutFor(c.maxThreads, c.w, c.h);
        EXPECT_EQ(l.block.x, c.side);
        EXPECT_EQ(l.block.y, c.side);
        EXPECT_EQ(l.block.z, 1u);
        EXPECT_EQ(l.grid.x, c.gx);
        EXPECT_EQ(l.grid.y, c.gy);
    }
}

TEST(SubGrayCudaFailures, DestinationUntouchedWhenUnbuiltOrOutOfDeviceMemory) {
    for (long failing : {0L, 1L, 2L}) {
        SCOPED_TRACE(failing);
        StandinSettings s;
        // With 2 the first allocation succeeds and the second fails, so zero live allocations
        // afterwards means the first was released on the way out.
        s.failAllocationNumber = failing;
        StandinDevice device(s);
        CudaEnv env(device);
        if (failing != 0) env.build();  // case 0: never built
        Gray src = randomGray(32, 32, 32, 3);
        Gray dst(16, 16, 16, 0x5A);
        gpu::subGrayBilinearCuda(env, src.pixels.data(), 32, 32, 32, dst.pixels.data(), 16, 16, 16,
                                 16, 16, 30.0f);
        EXPECT_EQ(dst.pixels, std::vector<uint8_t>(16 * 16, 0x5A));
        EXPECT_EQ(device.liveAllocations(), 0u);
        EXPECT_EQ(device.launchCount(), 0);
    }
}

// Source width 0 and destination height 0 must be caught before device memory is requested, hence
// a malloc count of 0.
TEST_F(SubGrayCuda, EmptySizesWriteNothing) {
    Gray src = randomGray(8, 8, 8, 4);
    Gray dst(8, 8, 8, 0x11);
    gpu::subGrayBilinearCuda(env, src.pixels.data(), 0, 8, 8, dst.pixels.data(), 8, 8, 8, 4, 4, 20);
    gpu::subGrayBilinearCuda(env, src.pixels.data(), 8, 8, 8, dst.pixels.data(), 8, 8, 0, 4, 4, 20);
    EXPECT_EQ(dst.pixels, std::vector<uint8_t>(64, 0x11));
    EXPECT_EQ(device.mallocCount(), 0);
}

}  // namespace
