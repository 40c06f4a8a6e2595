/*
 * Checks the library's exported functions: the text getters, the plain copy and the two rotated
 * crops. Destinations start filled with one known byte, which tells a byte left alone from one
 * written. Crops are compared with the imaging functions called directly on the same source and
 * geometry. The GPU test reads state shared by the whole process, so its order of calls matters: a
 * crop without the GPU wish comes first, and the set-up is provoked after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

#include "gpu/cuda_env.h"
#include "imaging/subimage.h"
#include "inspection/gpu_gate.h"
#include "support/gray_image.h"
#include "tarvik.h"

namespace {

using testing_support::Gray;
using testing_support::randomGray;

constexpr uint8_t kUntouched = 0x6D;

// "Mmm dd yyyy hh:mm:ss": A upper case, a lower case, _ space or digit, 9 digit.
bool looksLikeBuildTime(const std::string& text) {
    // Shape and text are walked in step, so their lengths must agree first. A shape character with
    // no class of its own, such as the colon, has to match exactly; the underscore takes the blank
    // that pads a one-digit day.
    const std::string shape = "Aaa _9 9999 99:99:99";
    if (text.size() != shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        // The cctype calls are undefined for negative values, which a plain char above 127 can
        // become, hence the unsigned type.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool ok = shape[i] == 'A'   ? std::isupper(c)
                        : shape[i] == 'a' ? std::islower(c)
                        : shape[i] == '9' ? std::isdigit(c)
                        : shape[i] == '_' ? (c == ' ' || std::isdigit(c))
                                          : c == static_cast<unsigned char>(shape[i]);
        if (!ok) return false;
    }
    return true;
}

TEST(LibraryTexts, LastErrorIsEmptyAndBuildTimeIsTwentyCharacters) {
    EXPECT_STREQ(getLastError(), "");
    EXPECT_EQ(getLastError(), getLastError());

    // Eight threads ask at once, each writing its own slot, so the vector needs no lock; the joins
    // make the slots readable here. Pointers are compared, not texts: concurrent first calls must
    // agree on one buffer.
    std::vector<const char*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&seen, t] { seen[t] = getBuildTime(); });
    for (auto& t : threads) t.join();
    for (const char* p : seen) EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(getBuildTime(), seen[0]);
    const std::string text = seen[0];
    EXPECT_EQ(text.size(), 20u);
    EXPECT_TRUE(looksLikeBuildTime(text)) << text;
}

TEST(CopyGray, CopiesTheCommonTopLeftBlock) {
    // With source 10x10 and destination 5x20, columns 0..4 of rows 0..9 are copied and rows 10..19
    // keep the fill. The second case has strides wider than both widths, so destination columns
    // 5..7 are padding.
    const struct {
        int sw, ss, sh, dw, ds, dh;
    } cases[] = {{10, 10, 10, 5, 5, 20}, {10, 12, 10, 5, 8, 20}, {3, 3, 7, 9, 9, 4},
                 {6, 6, 6, 6, 6, 6},     {1, 1, 1, 4, 4, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sw << "x" << c.sh << " into " << c.dw << "x" << c.dh);
        const Gray src = randomGray(c.sw, c.ss, c.sh, 3);
        Gray dst(c.dw, c.ds, c.dh, kUntouched);
        copyGray(dst.data(), c.dw, c.ds, c.dh, src.data(), c.sw, c.ss, c.sh);
        // x runs to the stride, not the width, so a write into the row padding fails too.
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.ds; ++x) {
                const bool copied = x < c.dw && x < c.sw && y < c.sh;
                EXPECT_EQ(dst.at(x, y), copied ? src.at(x, y) : kUntouched) << x << "," << y;
            }
    }
}

TEST(LibraryEntry, InvalidArgumentsWriteNothing) {
    const Gray src = randomGray(16, 16, 16, 5);
    Gray dst(8, 8, 8, kUntouched);
    // One argument is spoiled per row: a null pointer, a size of zero or below, or a stride
    // smaller than its width (12 for 16, 4 for 8).
    const struct {
        const uint8_t* src;
        int sw, ss, sh;
        uint8_t* dst;
        int dw, ds, dh;
    } cases[] = {
        {nullptr, 16, 16, 16, dst.data(), 8, 8, 8},     {src.data(), 16, 16, 16, nullptr, 8, 8, 8},
        {src.data(), 0, 16, 16, dst.data(), 8, 8, 8},   {src.data(), 16, 16, 0, dst.data(), 8, 8, 8},
        {src.data(), 16, 16, 16, dst.data(), -1, 8, 8}, {src.data(), 16, 16, 16, dst.data(), 8, 8, 0},
        {src.data(), 16, 12, 16, dst.data(), 8, 8, 8},  {src.data(), 16, 16, 16, dst.data(), 8, 4, 8},
    };
    for (const auto& c : cases) {
        // The same bad arguments go through a turned crop and a straight one, in case the two take
        // different paths.
        getSubGray(c.src, c.sw, c.ss, c.sh, c.dst, c.dw, c.ds, c.dh, 8, 8, 10, false);
        getSubGray(c.src, c.sw, c.ss, c.sh, c.dst, c.dw, c.ds, c.dh, 8, 8, 0, false);
        getSubGrayNearest(c.src, c.sw, c.ss, c.sh, c.dst, c.dw, c.ds, c.dh, 8, 8, 10);
        // The copy takes its destination first, the reverse of the crops.
        copyGray(c.dst, c.dw, c.ds, c.dh, c.src, c.sw, c.ss, c.sh);
    }
    EXPECT_EQ(dst.pixels, std::vector<uint8_t>(64, kUntouched));
}

TEST(GetSubGrayNearest, ClearsTheDestinationFirst) {
    const Gray src = randomGray(30, 30, 30, 7);
    const struct {
        float cx, cy, angle;
    } cases[] = {{1e6f, 15, 20}, {15, -1e9f, 0}, {-200, 500, 0.0005f}, {15, 15, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cx << "," << c.cy << " @" << c.angle);
        Gray dst(12, 14, 12, kUntouched);
        getSubGrayNearest(src.data(), 30, 30, 30, dst.data(), 12, 14, 12, c.cx, c.cy, c.angle);
        // The reference buffer starts at zero, so pixels the crop does not reach, as with the
        // centres far off the image, must read 0 in the export's result and not the fill. The two
        // padding columns per row (stride 14, width 12) are held to the same.
        Gray expected(12, 14, 12, 0);
        imaging::subGrayNearest(src.data(), 30, 30, 30, expected.data(), 12, 14, 12, c.cx, c.cy,
                                c.angle);
        EXPECT_EQ(dst.pixels, expected.pixels);  // padding included
    }
}

// On this machine the CUDA runtime finds no usable device: the set-up runs
// once on the real runtime, fails, and every crop is the CPU's.
TEST(GetSubGray, WithoutAUsableGpuSetsUpOnceAndWorksOnTheCpu) {
    tarvik::GpuGate& gate = tarvik::processGpuGate();
    const Gray src = randomGray(64, 64, 64, 11);
    // Both helpers start from the same fill, so comparing whole buffers also shows a pixel that
    // one path writes and the other skips.
    auto cpu = [&](float cx, float cy, float angle) {
        Gray out(20, 20, 20, kUntouched);
        imaging::subGrayBilinear(src.data(), 64, 64, 64, out.data(), 20, 20, 20, cx, cy, angle);
        return out;
    };
    auto exported = [&](float cx, float cy, float angle, bool gpu) {
        Gray out(20, 20, 20, kUntouched);
        getSubGray(src.data(), 64, 64, 64, out.data(), 20, 20, 20, cx, cy, angle, gpu);
        return out;
    };

    // The gate belongs to the process, so an earlier test may already have tried the set-up; the
    // check is that the value does not change, not that it is false.
    const bool triedBefore = gate.wasTried();
    EXPECT_EQ(exported(30.4f, 31.7f, 12.0f, false).pixels, cpu(30.4f, 31.7f, 12.0f).pixels);
    EXPECT_EQ(gate.wasTried(), triedBefore);  // no GPU wish, no set-up

    // A straight crop with the GPU wish still sets the GPU up, and crops on the CPU.
    EXPECT_EQ(exported(30.4f, 31.7f, 0.0f, true).pixels, cpu(30.4f, 31.7f, 0.0f).pixels);
    EXPECT_TRUE(gate.wasTried());
    // What follows describes a failed set-up, which cannot be expected where a device works; the
    // checks above hold in both situations.
    if (tarvik::isCudaReady()) GTEST_SKIP() << "this machine has a usable GPU";
    const gpu::CudaEnv* env = gpu::CudaEnv::instance();
    EXPECT_FALSE(env->isBuilt());
    EXPECT_FALSE(env->lastError().empty());  // the build ran and failed

    EXPECT_EQ(exported(30.4f, 31.7f, 12.0f, true).pixels, cpu(30.4f, 31.7f, 12.0f).pixels);
    EXPECT_FALSE(tarvik::setUpGpuOnce());  // attempted once, never again
    EXPECT_FALSE(tarvik::isCudaReady());
}

}  // namespace
