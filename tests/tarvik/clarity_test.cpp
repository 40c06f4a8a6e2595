/*
 * Checks the clarity score on the CPU path and on the CUDA path, which runs on a StandinDevice.
 * referenceClarity recomputes the score plainly (box downscale, cleaning, mean squared
 * difference), and the fixture's cpu and gpu calls must equal it exactly. The two paths may differ
 * from each other, since the CPU cleans in place while the device reads uncleaned pixels. Other
 * tests pin hand-computed scores, the downscale alone, and the zero score for unusable arguments
 * or failed device memory, with the device's counters showing allocations and launches.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "gpu/clarity_cuda.h"
#include "gpu/cuda_env.h"
#include "gpu/standin_device.h"
#include "imaging/clarity.h"
#include "imaging/clarity_steps.h"
#include "inspection/gpu_or_cpu.h"
#include "support/gray_image.h"

namespace {

using gpu::CudaEnv;
using gpu::StandinDevice;
using gpu::StandinSettings;
using testing_support::Gray;

// The score written out plainly. inPlace cleans in place row by row (the CPU
// path); otherwise every window reads the uncleaned image (the device).
float referenceClarity(const Gray& img, int shift, int radius, int threshold, bool inPlace) {
    // Negative shifts count as 0 and larger ones wrap at 32: -3 acts as 0, 33 as 1.
    const int s = shift < 0 ? 0 : shift % 32;
    // The minimum of 8 enlarges small images and keeps the final divisor (w - 4) * (h - 4) at 16
    // or more.
    const int w = std::max(img.width >> s, 8), h = std::max(img.height >> s, 8);
    std::vector<int> work(size_t(w) * h, 0);
    const float sx = float(img.width) / float(w), sy = float(img.height) / float(h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int x0 = int(float(x) * sx), y0 = int(float(y) * sy);
            // The bound is exclusive, so the last source column is never read. At scale 1 the last
            // cell gets x0 == x1, an empty window that yields 0.
            const int x1 = std::min(int(float(x + 1) * sx), img.width - 1);
            const int y1 = std::min(int(float(y + 1) * sy), img.height - 1);
            long sum = 0, count = 0;
            for (int v = y0; v < y1; ++v)
                for (int u = x0; u < x1; ++u) sum += img.at(u, v), ++count;
            work[size_t(y) * w + x] = count == 0 ? 0 : int(sum / count);
        }
    if (radius >= 1) {
        // With inPlace, `in` aliases work, so a window sees the cleaned values above and to the
        // left of its centre. Otherwise it reads this snapshot and the loop order has no effect.
        const std::vector<int> before = work;
        const std::vector<int>& in = inPlace ? work : before;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                auto px = [&](int u, int v) {
                    return in[size_t(std::clamp(v, 0, h - 1)) * w + std::clamp(u, 0, w - 1)];
                };
                long sum = 0;
                for (int v = y - radius; v <= y + radius; ++v)
                    for (int u = x - radius; u <= x + radius; ++u) sum += px(u, v);
                const int count = (2 * radius + 1) * (2 * radius + 1);
                const int m = int(sum / count);
                // The spread is taken around the truncated mean m, not the exact one.
                float var = 0;
                for (int v = y - radius; v <= y + radius; ++v)
                    for (int u = x - radius; u <= x + radius; ++u)
                        var += float((m - px(u, v)) * (m - px(u, v)));
                // Strictly greater: the variance is never negative, so a threshold of 0 or below
                // changes nothing.
                if (float(threshold) > var / float(count)) work[size_t(y) * w + x] = m;
            }
    }
    double sum = 0;
    for (int y = 2; y <= h - 3; ++y)
        for (int x = 2; x <= w - 3; ++x) {
            // Even columns take the horizontal difference, odd columns the vertical one.
            const int d = x % 2 == 0 ? work[size_t(y) * w + x + 1] - work[size_t(y) * w + x - 1]
                                     : work[size_t(y + 1) * w + x] - work[size_t(y - 1) * w + x];
            sum += double(d * d);
        }
    return float(sum / double((w - 4) * (h - 4)));
}

// Flat tiles with a little noise: the cleaning has work to do.
Gray tiledGray(int w, int stride, int h, unsigned seed) {
    Gray g(w, stride, h, 0);
    std::mt19937 rng(seed);
    std::vector<int> tiles(64);
    for (int& t : tiles) t = int(rng() % 256);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int noise = int(rng() % 5) - 2;
            // Tiles are 7 columns by 5 rows, and the pattern repeats after 56 columns and 40 rows.
            // Noise of -2..2 has a variance near 2, so tile interiors fall under a threshold of 20
            // while strong edges stay.
            g.at(x, y) = uint8_t(std::clamp(tiles[(y / 5 % 8) * 8 + x / 7 % 8] + noise, 0, 255));
        }
    return g;
}

class Clarity : public ::testing::Test {
protected:
    void SetUp() override {
        env.build();
        ASSERT_TRUE(env.isBuilt());
    }
    float cpu(const Gray& g, int shift, int radius, int threshold) {
        return imaging::countClarity(g.data(), g.width, g.stride, g.height, shift, radius,
                                     threshold);
    }
    float gpu(const Gray& g, int shift, int radius, int threshold) {
        return tarvik::countClarity(env, g.data(), g.width, g.stride, g.height, shift, radius,
                                    threshold, true);
    }
    // Must stay declared before env, which is constructed from it.
    StandinDevice device;
    CudaEnv env{device};
};

TEST_F(Clarity, BothPathsMatchThePlainComputation) {
    // Covers padded strides, shifts that clamp or wrap (-3, 33), a 9x9 image whose size at shift
    // 31 falls back to 8x8, no cleaning (radius 0 or threshold 0), and a height of 7 enlarged to
    // 8.
    const struct {
        int w, stride, h, shift, radius, threshold;
    } cases[] = {
        {37, 40, 29, 0, 1, 20},  {64, 64, 48, 1, 1, 20},    {64, 70, 48, 2, 2, 50},
        {100, 100, 80, 3, 0, 20}, {50, 50, 50, -3, 1, 20},  {50, 53, 50, 33, 1, 20},
        {9, 9, 9, 31, 3, 1000},   {120, 120, 90, 1, 1, 0},  {200, 201, 7, 0, 2, 400},
    };
    // At least one case must separate the two cleaning orders; otherwise swapping them would go
    // unnoticed.
    bool pathsDiffer = false;
    unsigned seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " shift " << c.shift
                                          << " radius " << c.radius);
        const Gray g = tiledGray(c.w, c.stride, c.h, seed++);
        const float inPlace = referenceClarity(g, c.shift, c.radius, c.threshold, true);
        const float separate = referenceClarity(g, c.shift, c.radius, c.threshold, false);
        EXPECT_EQ(cpu(g, c.shift, c.radius, c.threshold), inPlace);
        EXPECT_EQ(gpu(g, c.shift, c.radius, c.threshold), separate);
        EXPECT_EQ(device.liveAllocations(), 0u);
        pathsDiffer = pathsDiffer || inPlace != separate;
    }
    EXPECT_TRUE(pathsDiffer) << "no case tells in-place cleaning from the device's";
    // Nine cases give 27 launches in total, with the radius 0 case counted like the others.
    EXPECT_EQ(device.launchCount(), 3 * int(std::size(cases)));
}

TEST_F(Clarity, PathsAgreeWhenTheCleaningChangesNothing) {
    const Gray g = tiledGray(90, 96, 70, 7);
    for (const auto& [radius, threshold] : {std::pair{0, 20}, std::pair{1, 0}, std::pair{3, -5}}) {
        const float score = cpu(g, 0, radius, threshold);
        // Rules out agreement on the 0 that a rejected call returns.
        EXPECT_GT(score, 0.0f);
        EXPECT_EQ(gpu(g, 0, radius, threshold), score) << radius << "," << threshold;
    }
}

TEST_F(Clarity, KnownScores) {
    // 8x8 at shift 0: the last column and row of the work image are 0 (their
    // windows are empty), and the 16 positions 2..5 x 2..5 score 6^2 at even
    // x and 10^2 at odd x.
    Gray ramp(8, 8, 8);
    // Eight positions score 36 and eight score 100, so the mean is 1088 / 16 = 68. The differences
    // reach no farther than column 5 and row 6, clear of the zeros at 7.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ramp.at(x, y) = uint8_t(3 * x + 5 * y);
    // The warm-up image: blown up to 8x8, its few non-zero pixels are cleaned away.
    Gray warmUp(3, 3, 3);
    // The 20s lie in the last column and row, which are left out, so the four non-zero cells hold
    // 1. They are 3 apart, so a 3x3 window sums to at most 1: the mean truncates to 0 and the
    // variance 1/9 is below 20.
    warmUp.pixels = {1, 1, 1, 1, 1, 20, 20, 20, 20};
    const struct {
        const Gray* img;
        int radius, threshold;
        float expected;
    } cases[] = {{&ramp, 0, 20, 68.0f},
                 {&warmUp, 1, 20, 0.0f},
                 {nullptr, 1, 20, 0.0f}};  // uniform
    // At shift 0 the work image drops from 77 to 0 at column 39 and row 29. Windows touching the
    // drop vary far more than 20 and stay uncleaned, and scoring reads only up to column 37 and
    // row 28.
    const Gray uniform(40, 44, 30, 77);
    for (const auto& c : cases) {
        const Gray& g = c.img != nullptr ? *c.img : uniform;
        EXPECT_EQ(cpu(g, 0, c.radius, c.threshold), c.expected);
        EXPECT_EQ(gpu(g, 0, c.radius, c.threshold), c.expected);
    }
    EXPECT_EQ(cpu(uniform, 0, 0, 0), 0.0f);
    EXPECT_EQ(gpu(uniform, 2, 0, 0), 0.0f);
}

TEST(ClarityDownscale, BoxMeansWithTheLastSourceColumnAndRowLeftOut) {
    auto downscale = [](const Gray& src, int shift) {
        const imaging::ClarityWorkSize size =
            imaging::clarityWorkSize(src.width, src.height, shift);
        // The 0xEE fill shows that cells with an empty window are written as 0, not skipped.
        Gray out(size.width, size.width, size.height, 0xEE);
        const imaging::ZoomGrayArgs a{src.data(), src.width,  src.stride, src.height,
                                      out.data(), size.width, size.height};
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) imaging::zoomGrayPixel(a, x, y);
        return out;
    };
    Gray big(16, 16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) big.at(x, y) = uint8_t(16 * y + x);
    const Gray half = downscale(big, 1);
    ASSERT_EQ(half.width, 8);
    ASSERT_EQ(half.height, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Column 15 and row 15 never count: the last cells average column / row 14 only.
            const int cols = x == 7 ? 1 : 2, rows = y == 7 ? 1 : 2;
            // Cell (0, 0) sums 0 + 1 + 16 + 17 = 34, and 34 / 4 truncates to 8.
            int sum = 0;
            for (int v = 0; v < rows; ++v)
                for (int u = 0; u < cols; ++u) sum += big.at(2 * x + u, 2 * y + v);
            EXPECT_EQ(half.at(x, y), sum / (cols * rows)) << x << "," << y;
        }

    // 3x3 blown up to 8x8: only the cells whose window holds a source pixel
    // of column and row 0 or 1 are non-zero.
    Gray tiny(3, 4, 3, 0);
    tiny.pixels = {10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0};
    const Gray blown = downscale(tiny, -2);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The scale is 3 / 8 = 0.375. Cell 2 spans int(0.75) = 0 to int(1.125) = 1 and holds
            // source 0; cell 5 spans 1 to 2 and holds source 1. The other cells start and end on
            // the same index.
            const int u = x == 2 ? 0 : x == 5 ? 1 : -1, v = y == 2 ? 0 : y == 5 ? 1 : -1;
            EXPECT_EQ(blown.at(x, y), u < 0 || v < 0 ? 0 : tiny.at(u, v)) << x << "," << y;
        }
}

TEST_F(Clarity, UnusableArgumentsScoreZeroWithoutTouchingTheDevice) {
    const Gray g = tiledGray(20, 20, 20, 3);
    // The same image scores above 0 with usable arguments, so each 0 below comes from the one
    // argument that was changed.
    const float good = cpu(g, 0, 1, 20);
    ASSERT_GT(good, 0.0f);
    const struct {
        const uint8_t* img;
        int w, stride, h, radius;
    } cases[] = {{nullptr, 20, 20, 20, 1}, {g.data(), 0, 20, 20, 1}, {g.data(), 20, 20, 0, 1},
                 {g.data(), 20, 19, 20, 1}, {g.data(), 20, 20, 20, INT_MAX}};
    for (const auto& c : cases)
        for (bool useGpu : {false, true})
            EXPECT_EQ(tarvik::countClarity(env, c.img, c.w, c.stride, c.h, 0, c.radius, 20, useGpu),
                      0.0f);
    EXPECT_EQ(device.mallocCount(), 0);
}

TEST(ClarityCudaFailures, ScoreZeroWhenUnbuiltOrOutOfDeviceMemory) {
    const Gray g = tiledGray(40, 40, 30, 5);
    // Values 1 to 4 make the allocation of that number fail. No launch may happen even when the
    // fourth fails, and the buffers obtained before it must be released.
    for (long failing : {0L, 1L, 2L, 3L, 4L}) {
        SCOPED_TRACE(failing);
        StandinSettings s;
        s.failAllocationNumber = failing;
        StandinDevice device(s);
        CudaEnv env(device);
        if (failing != 0) env.build();  // case 0: never built
        // This call takes no stride, so the image is made with its stride equal to its width.
        EXPECT_EQ(gpu::countClarityCuda(env, g.data(), 40, 30, 0, 1, 20), 0.0f);
        EXPECT_EQ(device.liveAllocations(), 0u);
        EXPECT_EQ(device.launchCount(), 0);
    }
}

}  // namespace
