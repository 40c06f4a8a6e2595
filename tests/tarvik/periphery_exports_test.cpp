#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "gpu/cuda_env.h"
#include "gpu/standin_device.h"
#include "imaging/hough_circles.h"
#include "inspection/gpu_gate.h"
#include "inspection/periphery/circle_search.h"
#include "inspection/periphery/gpu_warm_up.h"
#include "inspection/periphery/skew_in_place.h"
#include "tarvik.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---- PrebuildCudaEnv ----------------------------------------------------------

// The call that runs the set-up returns 0.1 whether the warm-up ran on the
// device or on the CPU; any later call, or one after another caller started
// the set-up, returns 0 without a warm-up.
TEST(PrebuildCudaEnv, OnlyTheCallThatSetsUpWarmsUp) {
    gpu::StandinSettings absent;
    absent.devicePresent = false;
    for (const auto& [name, settings, built] : {std::tuple{"device", gpu::StandinSettings{}, true},
                                                std::tuple{"no device", absent, false}}) {
        SCOPED_TRACE(name);
        gpu::StandinDevice device(settings);
        gpu::CudaEnv env(device);
        tarvik::GpuGate gate([&] { return &env; });
        EXPECT_EQ(tarvik::prebuildGpu(gate, &env), 0.1f);
        EXPECT_EQ(gate.isReady(), built);
        const int launches = device.launchCount();
        EXPECT_EQ(launches > 0, built) << "the warm-up runs where the gate decided";
        EXPECT_EQ(tarvik::prebuildGpu(gate, &env), 0.0f);
        EXPECT_EQ(tarvik::prebuildGpu(gate, &env), 0.0f);
        EXPECT_EQ(device.getDeviceCalls(), 1);
        EXPECT_EQ(device.launchCount(), launches);
        EXPECT_EQ(device.liveAllocations(), 0u);
    }
    gpu::StandinDevice device;
    gpu::CudaEnv env(device);
    tarvik::GpuGate gate([&] { return &env; });
    EXPECT_TRUE(gate.setUpOnce());  // e.g. a first getSubGray with its GPU flag
    EXPECT_EQ(tarvik::prebuildGpu(gate, &env), 0.0f);
    EXPECT_EQ(device.launchCount(), 0);
}

TEST(PrebuildCudaEnv, TheExportSetsTheProcessGpuUpOnce) {
    const bool triedBefore = tarvik::processGpuGate().wasTried();
    EXPECT_EQ(PrebuildCudaEnv(), triedBefore ? 0.0f : 0.1f);
    EXPECT_TRUE(tarvik::processGpuGate().wasTried());
    EXPECT_EQ(PrebuildCudaEnv(), 0.0f);
    EXPECT_FALSE(tarvik::setUpGpuOnce());
}

// ---- skewDIB ------------------------------------------------------------------

// A colour image whose bytes are 10 row + channel, with row padding 250 + row.
struct Dib {
    int width, stride, height;
    Bytes bytes;
    Dib(int w, int s, int h) : width(w), stride(s), height(h), bytes(size_t(s) * h) {
        for (int y = 0; y < h; ++y)
            for (int i = 0; i < s; ++i)
                bytes[size_t(y) * s + i] = uint8_t(i < 3 * w ? 10 * y + i % 3 : 250 + y);
    }
    uint8_t* row(int y) { return bytes.data() + size_t(y) * stride; }
};

TEST(SkewDIB, ShearsInPlace) {
    {  // shift 3 on 4 rows: row 0 receives work row 3 (columns sampled at 3 - 0.75 x)
        Dib img(4, 14, 4);
        const Dib old = img;
        tarvik::skewImageInPlace(img.bytes.data(), 4, 14, 4, 3, false);
        const Bytes row0 = {30, 31, 32, 22, 23, 24, 15, 16, 17, 7, 8, 9, 253, 253};
        EXPECT_EQ(Bytes(img.row(0), img.row(1)), row0);
        EXPECT_TRUE(std::equal(img.row(1), img.row(4), old.bytes.begin() + 14));
    }
    {  // shift -2 on 6 rows: column x samples old row y + x / 2; the right edge
       // takes row y + 2 - 2 / 4, and the corner the shear cannot fill stays
        Dib img(4, 13, 6);
        Dib expected = img;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 4; ++x)
                if (y + x / 2 <= 4)  // the upper sample row has a row below it
                    for (int c = 0; c < 3; ++c)
                        expected.row(y)[3 * x + c] = uint8_t(10 * y + 5 * x + c);
        tarvik::skewImageInPlace(img.bytes.data(), 4, 13, 6, -2, false);
        EXPECT_EQ(img.bytes, expected.bytes);
    }
    // Nothing to do: no shift, a shift past the image, unusable geometry.
    const struct {
        int width, stride, height, shift;
    } unchanged[] = {{4, 14, 4, 0},  {4, 14, 4, 4},  {4, 14, 4, INT_MAX}, {4, 14, 4, INT_MIN},
                     {0, 14, 4, 2},  {4, 14, 0, 2},  {4, 11, 4, 2},      {4, 14, -3, 2}};
    for (const auto& c : unchanged) {
        Dib img(4, 14, 4);
        const Bytes old = img.bytes;
        tarvik::skewImageInPlace(img.bytes.data(), c.width, c.stride, c.height, c.shift, false);
        skewDIB(img.bytes.data(), c.width, c.stride, c.height, c.shift, false);
        EXPECT_EQ(img.bytes, old) << c.width << " " << c.stride << " " << c.height << " "
                                  << c.shift;
    }
    skewDIB(nullptr, 4, 14, 4, 2, true);
}

// On this machine the GPU set-up fails and the GPU flag gives the CPU result;
// a call with nothing to shear does not start the set-up.
TEST(SkewDIB, TheGpuFlagOnAMachineWithoutAUsableGpu) {
    tarvik::GpuGate& gate = tarvik::processGpuGate();
    Bytes img(size_t(35) * 20);
    std::mt19937 rng(9);
    for (auto& b : img) b = uint8_t(rng());
    const bool triedBefore = gate.wasTried();
    Bytes same = img;
    skewDIB(same.data(), 11, 35, 20, 0, true);
    skewDIB(same.data(), 11, 32, 20, 3, true);
    skewDIB(same.data(), 11, 35, 0, 3, true);
    EXPECT_EQ(same, img);
    EXPECT_EQ(gate.wasTried(), triedBefore);

    for (int shift : {5, -7}) {
        Bytes cpu = img, flagged = img;
        skewDIB(cpu.data(), 11, 35, 20, shift, false);
        skewDIB(flagged.data(), 11, 35, 20, shift, true);
        EXPECT_TRUE(gate.wasTried());
        if (tarvik::isCudaReady()) GTEST_SKIP() << "this machine has a usable GPU";
        EXPECT_EQ(flagged, cpu) << shift;
        EXPECT_NE(cpu, img);
    }
}

// A device that cannot do the shear leaves it to the CPU: the image comes
// back exactly as without the GPU flag, not merely moved up.
TEST(SkewDIB, ADeviceThatCannotShearGivesTheCpuResult) {
    Bytes img(size_t(35) * 20);
    std::mt19937 rng(17);
    for (auto& b : img) b = uint8_t(rng());
    gpu::StandinSettings allocation1, allocation2, launchFails;
    allocation1.failAllocationNumber = 1;
    allocation2.failAllocationNumber = 2;
    launchFails.launchError = gpu::kCudaErrorInvalidConfiguration;
    for (int shift : {5, -7}) {
        Bytes cpu = img;
        tarvik::skewImageInPlace(cpu.data(), 11, 35, 20, shift, false);
        ASSERT_NE(cpu, img);
        for (const auto& [name, settings] : {std::pair{"first buffer fails", allocation1},
                                             std::pair{"second buffer fails", allocation2},
                                             std::pair{"launch fails", launchFails}}) {
            SCOPED_TRACE(::testing::Message() << name << ", shift " << shift);
            gpu::StandinDevice device(settings);
            gpu::CudaEnv env(device);
            env.build();
            ASSERT_TRUE(env.isBuilt());
            Bytes flagged = img;
            tarvik::skewImageInPlace(env, flagged.data(), 11, 35, 20, shift, true);
            EXPECT_EQ(flagged, cpu);
            EXPECT_EQ(device.launchCount(), 0);
            EXPECT_EQ(device.liveAllocations(), 0u);
        }
    }
}

// ---- findCircles and test -----------------------------------------------------

constexpr int kW = 100, kStride = 104, kH = 90;

Bytes drawnDisc() {
    Bytes img(size_t(kStride) * kH, 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (std::hypot(x - 50.0, y - 45.0) <= 20) img[size_t(y) * kStride + x] = 200;
    return img;
}

bool sameCircle(const FoundCircle& f, const imaging::CircleVote& c) {
    return f.x == c.x && f.y == c.y && f.radius == c.radius && f.votes == float(c.votes);
}

// The export's settings: edge threshold 20, radius step 2, 1 degree, cell 2,
// merge distance 4; the records keep the search's order.
TEST(FindCircles, WritesTheSearchResultsAsFoundCircles) {
    const Bytes disc = drawnDisc();
    const FoundCircle sentinel{-1, -2, -3, -4};
    for (const int maxCircles : {100, 5}) {
        SCOPED_TRACE(maxCircles);
        std::vector<imaging::CircleVote> expected;
        int peak = 0;
        imaging::houghCircles(expected, disc.data(), kW, kStride, kH, 20, 40, 10, 2, 1.0f, 2, 40,
                              maxCircles, 4.0f, &peak);
        if (maxCircles == 100) {
            ASSERT_GE(expected.size(), 6u);  // so that 5 is a real limit
        }
        std::vector<FoundCircle> out(size_t(maxCircles) + 1, sentinel);
        const int n = findCircles(disc.data(), kW, kStride, kH, 40, 10, 40, out.data(), maxCircles);
        ASSERT_EQ(n, int(std::min<size_t>(expected.size(), size_t(maxCircles))));
        for (int i = 0; i < n; ++i) EXPECT_TRUE(sameCircle(out[i], expected[i])) << i;
        EXPECT_EQ(std::memcmp(&out[n], &sentinel, sizeof sentinel), 0);
    }
}

TEST(FindCircles, NothingFoundOrUnusableArgumentsWriteNothing) {
    const Bytes disc = drawnDisc();
    const Bytes flat(size_t(kStride) * kH, 120);
    const FoundCircle sentinel{-1, -2, -3, -4};
    std::vector<FoundCircle> out(4, sentinel);
    const struct {
        const uint8_t* img;
        int width, stride, height;
        FoundCircle* out;
        int maxCircles;
    } cases[] = {
        {flat.data(), kW, kStride, kH, out.data(), 4},  // a uniform image has no circles
        {nullptr, kW, kStride, kH, out.data(), 4},     {disc.data(), 0, kStride, kH, out.data(), 4},
        {disc.data(), kW, kStride, 0, out.data(), 4},  {disc.data(), kW, kW - 1, kH, out.data(), 4},
        {disc.data(), kW, kStride, kH, nullptr, 4},
        {disc.data(), kW, kStride, kH, out.data(), 0},
        {disc.data(), kW, kStride, kH, out.data(), -2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findCircles(c.img, c.width, c.stride, c.height, 40, 10, 1, c.out, c.maxCircles),
                  0);
    for (const FoundCircle& f : out) EXPECT_EQ(std::memcmp(&f, &sentinel, sizeof f), 0);
}

// A search whose vote planes would take more than the budget returns 0 at
// once: the ranges below would otherwise find circles, or could not be
// allocated at all.
TEST(FindCircles, ASearchOverTheVoteBudgetReturnsZeroAtOnce) {
    constexpr int kSide = 160;
    Bytes disc(size_t(kSide) * kSide, 0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (std::hypot(x - 80.0, y - 80.0) <= 20) disc[size_t(y) * kSide + x] = 200;
    const FoundCircle sentinel{-1, -2, -3, -4};
    std::vector<FoundCircle> out(10, sentinel);
    ASSERT_GT(findCircles(disc.data(), kSide, kSide, kSide, 40, 10, 40, out.data(), 10), 0);

    // Planes of 81 x 81 cells: radii down to -40,870 fit the budget, one
    // radius more does not.
    constexpr int kFirstOver = -40872;
    EXPECT_LE(imaging::houghVoteBytes(kSide, kSide, 40, kFirstOver + 2, 2, 2, 40),
              TARVIK_CIRCLE_VOTE_BUDGET_BYTES);
    EXPECT_GT(imaging::houghVoteBytes(kSide, kSide, 40, kFirstOver, 2, 2, 40),
              TARVIK_CIRCLE_VOTE_BUDGET_BYTES);
    const Bytes wide(size_t(1000) * 1000, 0);
    const struct {
        const char* name;
        const uint8_t* img;
        int side, rMax, rMin;
    } cases[] = {
        {"one radius over the budget", disc.data(), kSide, 40, kFirstOver},
        {"radii -100,000..10", disc.data(), kSide, 10, -100000},
        // About a petabyte: no allocator could hand it out.
        {"radii -2e9..2e9", wide.data(), 1000, 2000000000, -2000000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(out.begin(), out.end(), sentinel);
        EXPECT_EQ(findCircles(c.img, c.side, c.side, c.side, c.rMax, c.rMin, 40, out.data(), 10),
                  0);
        for (const FoundCircle& f : out) EXPECT_EQ(std::memcmp(&f, &sentinel, sizeof f), 0);
    }
}

// test searches radii 10..40: planes of more than 2^23 cells are over the
// budget, so on an image larger than 5,791 pixels a side it finds nothing,
// even around a circle it would find on a smaller image.
TEST(CircleTest, AnImageOverTheVoteBudgetIsNotSearched) {
    EXPECT_LE(imaging::houghVoteBytes(5791, 5791, 40, 10, 2, 2, INT_MAX),
              TARVIK_CIRCLE_VOTE_BUDGET_BYTES);
    EXPECT_GT(imaging::houghVoteBytes(5792, 5792, 40, 10, 2, 2, INT_MAX),
              TARVIK_CIRCLE_VOTE_BUDGET_BYTES);
    constexpr int kSide = 5792;
    Bytes img(size_t(kSide) * kSide, 0);
    for (int y = 30; y < 70; ++y)
        for (int x = 30; x < 70; ++x)
            if (std::hypot(x - 50.0, y - 50.0) <= 15) img[size_t(y) * kSide + x] = 200;
    EXPECT_EQ(tarvik::searchCirclesFalling(img.data(), kSide, kSide, kSide), 0);
    EXPECT_GE(tarvik::searchCirclesFalling(img.data(), 100, kSide, 100), 2);
}

// The falling threshold stops at two circles, or once a threshold of 0 has
// been tried on an image too small to hold two.
TEST(CircleTest, TheFallingThresholdEnds) {
    const Bytes disc = drawnDisc();
    EXPECT_GE(tarvik::searchCirclesFalling(disc.data(), kW, kStride, kH), 2);
    const Bytes tiny(3, 90);
    EXPECT_EQ(tarvik::searchCirclesFalling(tiny.data(), 1, 1, 1), 1);
    EXPECT_LT(tarvik::searchCirclesFalling(tiny.data(), 3, 3, 1), 2);
    test(disc.data(), kW, kStride, kH);
    test(tiny.data(), 1, 1, 1);
    test(nullptr, kW, kStride, kH);
    test(disc.data(), kW, kW - 1, kH);
}

}  // namespace
