/*
 * Runs gpu::CudaEnv on a StandinDevice whose StandinSettings choose the failing runtime call, so
 * build outcomes and the slot table can be checked without a GPU. A test builds the environment
 * first, then asks it for numbered slots of device memory and compares the results with the
 * counters kept by the device. One test uses the real runtime instead and skips itself unless the
 * toolkit is present and no device can be used.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gpu/cuda_env.h"
#include "gpu/standin_device.h"

namespace {

using gpu::CudaEnv;
using gpu::StandinDevice;
using gpu::StandinSettings;

// Compared character for character, so the wording must match the library exactly. It is expected
// before a build, and also from devicePtr(-1) on a built environment.
constexpr const char* kNotCreated = "Cuda environment is not been created.";

// The 1024 must come back as maxThreadsPerBlock(), and the 20 is multiplied by the cores for the
// version: 192 * 20 = 3840 for 3.0.
StandinSettings deviceWith(int major, int minor, int computeMode = 0) {
    StandinSettings s;
    s.properties = {major, minor, 1024, 20, computeMode};
    return s;
}

// Expected state after one build(); resets is the number of device resets it should have caused.
struct BuildCase {
    const char* name;
    StandinSettings settings;
    bool built;
    std::string lastError;
    int resets;
};

TEST(CudaEnvBuild, OutcomeTable) {
    StandinSettings getDeviceFails;
    getDeviceFails.getDeviceError = gpu::kCudaErrorInsufficientDriver;
    StandinSettings propertiesFail;
    propertiesFail.getPropertiesError = gpu::kCudaErrorInvalidValue;
    StandinSettings noDevice;
    noDevice.devicePresent = false;

    // The version limit lies between 2.1, refused, and 3.0, accepted. Failures after getDevice has
    // succeeded reset the device once; a failed getDevice or a successful build resets nothing.
    const BuildCase cases[] = {
        {"getDevice fails", getDeviceFails, false,
         "CUDA driver version is insufficient for CUDA runtime version", 0},
        {"no device", noDevice, false, "no CUDA-capable device is detected", 0},
        {"properties fail", propertiesFail, false, "invalid argument", 1},
        {"capability 2.1", deviceWith(2, 1), false, "Cuda capacity of video card is too lower.", 1},
        {"capability 1.3", deviceWith(1, 3), false, "Cuda capacity of video card is too lower.", 1},
        {"prohibited mode", deviceWith(3, 5, gpu::kComputeModeProhibited), false,
         "Error: device is running in <Compute Mode Prohibited>, no threads can use "
         "::cudaSetDevice().",
         1},
        {"exclusive mode", deviceWith(3, 0, 1), true, "", 0},
        {"capability 3.0", deviceWith(3, 0), true, "", 0},
        {"capability 7.5", deviceWith(7, 5), true, "", 0},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        StandinDevice device(c.settings);
        CudaEnv env(device);
        EXPECT_EQ(env.maxThreadsPerBlock(), 0);
        EXPECT_EQ(env.totalCores(), 0);
        env.build();
        EXPECT_EQ(env.isBuilt(), c.built);
        EXPECT_EQ(env.lastError(), c.lastError);
        EXPECT_EQ(device.resetCount(), c.resets);
        // A refused device must not leak its limits: for capability 2.1 the properties are
        // readable, yet this still has to be 0.
        EXPECT_EQ(env.maxThreadsPerBlock(), c.built ? 1024 : 0);
        if (c.built) {
            EXPECT_EQ(env.totalCores(), 192 * 20);
        }
    }
}

TEST(CudaEnvBuild, BuildingABuiltEnvironmentDoesNothing) {
    StandinDevice device;
    CudaEnv env(device);
    env.build();
    ASSERT_TRUE(env.isBuilt());
    env.build();
    // A count of 1 shows that the second build() returned before asking the runtime again.
    EXPECT_EQ(device.getDeviceCalls(), 1);
}

TEST(CudaEnvBuild, FailureTextsAreCutTo254Characters) {
    // The capability text is short; a runtime text is whatever the back end says.
    StandinSettings s;
    s.getDeviceError = 12345;  // unknown to the stand-in
    StandinDevice device(s);
    CudaEnv env(device);
    env.build();
    EXPECT_EQ(env.lastError(), "unknown error");
    EXPECT_LE(env.lastError().size(), 254u);
}

TEST(CudaEnvBuild, RealRuntimeWithoutAGpuFailsWithTheRuntimesOwnText) {
    gpu::CudaSeam* runtime = gpu::runtimeSeam();
    if (runtime == nullptr) GTEST_SKIP() << "built without the CUDA toolkit";
    int device = 0;
    // This direct call supplies the expected error, so the text check below holds for whatever
    // reason the machine has for offering no device.
    const gpu::CudaError e = runtime->getDevice(&device);
    if (e == gpu::kCudaSuccess) GTEST_SKIP() << "this machine has a usable GPU";
    CudaEnv env(*runtime);
    env.build();
    EXPECT_FALSE(env.isBuilt());
    EXPECT_EQ(env.lastError(), runtime->errorString(e));
    EXPECT_FALSE(env.lastError().empty());
    EXPECT_EQ(env.allocDevice(16), -1);
}

// Supplies a built environment. The device is declared before env, so it is constructed first and
// outlives it. A failed ASSERT in SetUp keeps the test body from running.
class SlotTable : public ::testing::Test {
protected:
    void SetUp() override {
        env.build();
        ASSERT_TRUE(env.isBuilt());
    }
    StandinDevice device;
    CudaEnv env{device};
};

TEST(CudaEnvSlots, AllocationBeforeBuildFailsWithText) {
    StandinDevice device;
    CudaEnv env(device);
    EXPECT_EQ(env.allocDevice(64), -1);
    EXPECT_EQ(env.lastError(), kNotCreated);
    // Zero mallocs means the request was refused before it reached the device.
    EXPECT_EQ(device.mallocCount(), 0);
    env.freeDevice(0);  // nothing happens before the build
    env.freeDevice(-1);
}

TEST_F(SlotTable, FullTableReusesTheFreedSlotFirst) {
    for (int i = 0; i < CudaEnv::kSlotCount; ++i) ASSERT_EQ(env.allocDevice(8), i);
    EXPECT_EQ(env.allocDevice(8), -1);
    EXPECT_EQ(env.lastError(), "");  // a full table sets no text
    // The refused request made no malloc call, so the table is checked for a free slot before
    // memory is requested.
    EXPECT_EQ(device.mallocCount(), CudaEnv::kSlotCount);

    env.freeDevice(517);
    EXPECT_EQ(env.devicePtr(517), nullptr);
    // With the other slots still taken, 517 is the sole slot that can be handed out.
    EXPECT_EQ(env.allocDevice(8), 517);
    for (int i = 0; i < CudaEnv::kSlotCount; ++i) env.freeDevice(i);
    EXPECT_EQ(device.liveAllocations(), 0u);
}

TEST_F(SlotTable, ZeroBytesAndAFailedAllocationGiveNoSlot) {
    EXPECT_EQ(env.allocDevice(0), -1);
    EXPECT_EQ(env.lastError(), "");
    EXPECT_EQ(env.allocDevice(0), -1);
    // Getting slot 0 here proves that the two zero-byte requests used up no slot.
    EXPECT_EQ(env.allocDevice(4), 0);
    EXPECT_EQ(device.liveAllocations(), 1u);
}

TEST(CudaEnvSlots, FailedMallocLeavesTheSlotFree) {
    StandinSettings s;
    // Allocations count from 1: the first gets slot 0, the second fails, and the third gets slot
    // 1, which the failure left free.
    s.failAllocationNumber = 2;
    StandinDevice device(s);
    CudaEnv env(device);
    env.build();
    EXPECT_EQ(env.allocDevice(4), 0);
    EXPECT_EQ(env.allocDevice(4), -1);
    EXPECT_EQ(env.lastError(), "");
    EXPECT_EQ(env.allocDevice(4), 1);
    env.freeDevice(0);
    env.freeDevice(1);
    EXPECT_EQ(device.liveAllocations(), 0u);
}

TEST_F(SlotTable, InvalidSlotNumbers) {
    EXPECT_EQ(env.devicePtr(-1), nullptr);
    EXPECT_EQ(env.lastError(), kNotCreated);
    EXPECT_EQ(env.devicePtr(CudaEnv::kSlotCount), nullptr);
    EXPECT_EQ(env.devicePtr(3), nullptr);  // a free slot
    env.freeDevice(-1);
    env.freeDevice(3);
    env.freeDevice(CudaEnv::kSlotCount);
    EXPECT_EQ(device.liveAllocations(), 0u);
}

TEST_F(SlotTable, ConcurrentCallersNeverShareASlot) {
    std::vector<std::atomic<int>> owner(CudaEnv::kSlotCount);
    std::atomic<int> clashes{0};
    std::vector<std::thread> threads;
    // Thread numbers start at 1 because 0 in owner marks a slot nobody holds.
    for (int t = 1; t <= 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 3000; ++i) {
                const int slot = env.allocDevice(sizeof(int));
                // A thread holds one slot at a time, so at most 8 are in use and the table can't
                // be full; a refusal is therefore an error.
                if (slot < 0) {
                    ++clashes;
                    continue;
                }
                int expected = 0;
                // The exchange fails if another thread still owns this slot, which would mean it
                // was handed out twice.
                if (!owner[slot].compare_exchange_strong(expected, t)) ++clashes;
                auto* p = static_cast<int*>(env.devicePtr(slot));
                *p = t;
                std::this_thread::yield();
                if (*p != t) ++clashes;
                // Ownership must be given up before the slot is freed. In the opposite order
                // another thread could receive the slot while the old number still stood there,
                // and a false clash would be counted.
                owner[slot].store(0);
                env.freeDevice(slot);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(clashes.load(), 0);
    EXPECT_EQ(device.liveAllocations(), 0u);
}

// Major version 1 gives 8 whatever the minor, major 2 depends on the minor, and the remaining
// rows, even 0.0, give 192.
TEST(CoresPerSM, Table) {
    const struct {
        int major, minor, cores;
    } cases[] = {{1, 0, 8}, {1, 1, 8}, {1, 2, 8}, {1, 3, 8}, {2, 0, 32}, {2, 1, 48},
                 {3, 0, 192}, {3, 5, 192}, {3, 7, 192}, {7, 5, 192}, {0, 0, 192}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        EXPECT_EQ(gpu::coresPerSM(c.major, c.minor), c.cores);
    }
}

}  // namespace
