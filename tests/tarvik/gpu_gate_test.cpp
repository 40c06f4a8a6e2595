#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <new>
#include <thread>
#include <vector>

#include "gpu/cuda_env.h"
#include "gpu/standin_device.h"
#include "inspection/gpu_gate.h"

namespace {

using gpu::CudaEnv;
using gpu::StandinDevice;
using gpu::StandinSettings;
using tarvik::GpuGate;

TEST(GpuGate, ConcurrentFirstCallsRunExactlyOneBuild) {
    for (int round = 0; round < 20; ++round) {
        StandinDevice device;
        CudaEnv env(device);
        std::atomic<int> sourceCalls{0};
        GpuGate gate([&] {
            ++sourceCalls;
            return &env;
        });
        constexpr int kThreads = 8;
        std::atomic<bool> go{false};
        std::atomic<int> ranSetUp{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&] {
                while (!go.load()) std::this_thread::yield();
                if (gate.setUpOnce()) ++ranSetUp;
            });
        // The threads spin until this store, so their first calls overlap instead of running one
        // after another as the threads are created.
        go = true;
        for (auto& t : threads) t.join();
        EXPECT_EQ(ranSetUp.load(), 1);
        EXPECT_EQ(sourceCalls.load(), 1);
        EXPECT_EQ(device.getDeviceCalls(), 1);
        EXPECT_TRUE(gate.isReady());
    }
}

TEST(GpuGate, AFailedBuildIsNotRetried) {
    StandinSettings old;
    old.properties = {2, 1, 1024, 8, 0};
    StandinSettings none;
    none.devicePresent = false;
    for (const StandinSettings& settings : {old, none}) {
        StandinDevice device(settings);
        CudaEnv env(device);
        GpuGate gate([&] { return &env; });
        EXPECT_FALSE(gate.wasTried());
        EXPECT_TRUE(gate.setUpOnce());
        EXPECT_TRUE(gate.wasTried());
        EXPECT_FALSE(gate.isReady());
        EXPECT_FALSE(gate.setUpOnce());
        EXPECT_FALSE(gate.isReady());
        // Two setUpOnce calls but one device query: a failure is remembered like a success.
        EXPECT_EQ(device.getDeviceCalls(), 1);
    }
}

TEST(GpuGate, AnExceptionFromCreatingTheEnvironmentIsAFailedBuild) {
    int sourceCalls = 0;
    // The return type is spelled out because a body that only throws would be deduced as void.
    GpuGate gate([&]() -> CudaEnv* {
        ++sourceCalls;
        throw std::bad_alloc();
    });
    EXPECT_TRUE(gate.setUpOnce());
    EXPECT_FALSE(gate.isReady());
    EXPECT_FALSE(gate.setUpOnce());
    EXPECT_EQ(sourceCalls, 1);
}

TEST(GpuGate, ALateCallerDoesNotWaitForARunningSetUp) {
    StandinDevice device;
    CudaEnv env(device);
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    // Holds the first caller inside the build until the main thread has looked at the gate.
    GpuGate gate([&] {
        entered.set_value();
        released.wait();
        return &env;
    });
    std::future<bool> first = std::async(std::launch::async, [&] { return gate.setUpOnce(); });
    entered.get_future().wait();
    // If this call waited for the build the test would hang, since release is set only after it.
    EXPECT_FALSE(gate.setUpOnce());
    EXPECT_FALSE(gate.isReady());
    release.set_value();
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(gate.isReady());
}

}  // namespace
