#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/lock.h"
#include "gpu/cuda_env.h"

namespace {

using gpu::CriticalSectionLock;
using gpu::LockGuard;

// True when another thread can take the lock; a generous limit, since the
// other thread may wait long for a core on a loaded machine.
bool lockIsFree(CriticalSectionLock& lock) {
    auto taken = std::async(std::launch::async, [&lock] {
        LockGuard hold(&lock);
        return true;
    });
    return taken.wait_for(std::chrono::seconds(10)) == std::future_status::ready && taken.get();
}

TEST(LockGuard, ReleasesTheLockWhenAnExceptionLeavesTheGuardedStretch) {
    CriticalSectionLock lock;
    EXPECT_THROW(
        {
            LockGuard hold(&lock);
            throw std::runtime_error("allocation failed");
        },
        std::runtime_error);
    EXPECT_TRUE(lockIsFree(lock));
}

TEST(LockGuard, OwnerMayEnterAgainAndEachEntryIsReleasedOnce) {
    CriticalSectionLock lock;
    {
        LockGuard outer(&lock);
        LockGuard inner(&lock);
    }
    // One missed release would leave the testing thread as owner and keep the other thread out.
    EXPECT_TRUE(lockIsFree(lock));
}

TEST(LockGuard, SerialisesThreads) {
    CriticalSectionLock lock;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                LockGuard hold(&lock);
                // A plain int: without exclusion, increments could be lost and the sum fall short
                // of 8 x 10000.
                ++counter;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 80000);
}

TEST(CudaEnvInstance, ConcurrentFirstCallsGetTheSameObject) {
    std::atomic<bool> go{false};
    // Sized up front, so each thread writes its own element without a lock.
    std::vector<gpu::CudaEnv*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            seen[t] = gpu::CudaEnv::instance();
        });
    go = true;
    for (auto& t : threads) t.join();
    ASSERT_NE(seen[0], nullptr);
    for (gpu::CudaEnv* env : seen) EXPECT_EQ(env, seen[0]);
}

}  // namespace
