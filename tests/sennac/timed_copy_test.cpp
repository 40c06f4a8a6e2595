#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "copyworker/thread_layer.h"
#include "copyworker/worker_pool.h"
#include "sennac.h"
#include "sennac/stalling_source.h"

namespace {

using sennac_test::StallingSource;

// A limit no healthy copy here comes near, even on a loaded machine: a call
// that succeeds returns as soon as its worker is done.
constexpr int kGenerousLimitMs = 10000;

std::vector<uint8_t> patternBuffer(size_t size, uint8_t seed) {
    std::vector<uint8_t> buffer(size);
    for (size_t i = 0; i < size; ++i) buffer[i] = static_cast<uint8_t>(i * 7 + (i >> 10) + seed);
    return buffer;
}

// A worker that cannot be stopped makes its caller hang in the wait for its
// end: fail such a test in seconds rather than at the runner's time-out.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : thread_([this, limit] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!finished_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "test still running after %lld s: a worker was not stopped\n",
                               static_cast<long long>(limit.count()));
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        finished_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    std::thread thread_;
};

// Every test starts on an empty pool and measures the worker threads it adds.
class TimedCopy : public ::testing::Test {
protected:
    void SetUp() override {
        sennac::retireIdleWorkers();
        created0_ = sennac::threadsCreated();
        alive0_ = sennac::threadsAlive();
        slept0_ = sennac::millisecondsSleptOnThisThread();
    }
    void TearDown() override { watchdog_.reset(); }
    uint64_t created() const { return sennac::threadsCreated() - created0_; }
    uint64_t alive() const { return sennac::threadsAlive() - alive0_; }
    // The waiting a call did on this thread, counted in the sleeps it asked
    // for rather than by the clock.
    uint64_t sleptMs() const { return sennac::millisecondsSleptOnThisThread() - slept0_; }

private:
    uint64_t created0_ = 0;
    uint64_t alive0_ = 0;
    uint64_t slept0_ = 0;
    std::unique_ptr<Watchdog> watchdog_ = std::make_unique<Watchdog>(std::chrono::seconds(30));
};

#define STALLING_SOURCE_OR_SKIP(var, serveOnFault)                                  \
    std::string var##WhyNot;                                                        \
    auto var = StallingSource::create(1024, 256, serveOnFault, var##WhyNot);        \
    if (!var) GTEST_SKIP() << var##WhyNot

TEST_F(TimedCopy, CopiesSixteenMebibytesOnOneWorker) {
    const auto src = patternBuffer(16u << 20, 3);
    std::vector<uint8_t> dst(src.size(), 0);
    EXPECT_TRUE(Sennaccpy(dst.data(), src.data(), static_cast<uint32_t>(src.size()), 1, kGenerousLimitMs));
    EXPECT_TRUE(dst == src);
    EXPECT_EQ(created(), 1u);
    EXPECT_EQ(sennac::idleWorkerCount(), 1u);
}

TEST_F(TimedCopy, SizeZeroCopiesNothingAndCompletesOnTheFirstAttempt) {
    std::vector<uint8_t> buffer(64, 0x5A);
    struct Case {
        void* dst;
        const void* src;
    } cases[] = {{nullptr, nullptr}, {buffer.data(), buffer.data()}, {buffer.data(), nullptr}};
    for (const Case& c : cases) {
        EXPECT_TRUE(Sennaccpy(c.dst, c.src, 0, 1, kGenerousLimitMs));
    }
    EXPECT_EQ(buffer, std::vector<uint8_t>(64, 0x5A));
    // Each completed on the worker it started on, which went back to the pool.
    EXPECT_EQ(created(), 1u);
    EXPECT_EQ(sennac::idleWorkerCount(), 1u);
}

TEST_F(TimedCopy, RefusesUnusableRangesWithoutStartingAWorker) {
    std::vector<uint8_t> buffer(64, 0x11);
    uint8_t* b = buffer.data();
    struct Case {
        const char* name;
        void* dst;
        const void* src;
        uint32_t size;
    } cases[] = {
        {"null destination", nullptr, b, 16},
        {"null source", b, nullptr, 16},
        {"source overlaps destination", b, b + 8, 16},
        {"destination overlaps source", b + 8, b, 16},
        {"same buffer", b, b, 16},
        {"source runs past the address space", b, reinterpret_cast<const void*>(UINTPTR_MAX - 8), 16},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Sennaccpy(c.dst, c.src, c.size, 3, 1000)) << c.name;
    }
    EXPECT_EQ(buffer, std::vector<uint8_t>(64, 0x11));
    EXPECT_EQ(created(), 0u);
    EXPECT_EQ(sleptMs(), 0u);
}

TEST_F(TimedCopy, SequentialCopiesReuseOneWorker) {
    const auto src = patternBuffer(4096, 9);
    std::vector<uint8_t> first(src.size()), second(src.size());
    ASSERT_TRUE(Sennaccpy(first.data(), src.data(), 4096, 1, kGenerousLimitMs));
    ASSERT_TRUE(Sennaccpy(second.data(), src.data(), 4096, 1, kGenerousLimitMs));
    EXPECT_EQ(second, src);
    EXPECT_EQ(created(), 1u);
    EXPECT_EQ(alive(), 1u);
    EXPECT_EQ(sennac::idleWorkerCount(), 1u);
}

// A host thread cancelled by its own program while it waits inside Sennaccpy
// is cancelled only once the call has returned, at its next cancellation
// point; unwinding into the export would end the process.
struct CancelledCaller {
    const StallingSource* source;
    std::vector<uint8_t> dst;
    std::atomic<bool> entered{false};
    std::atomic<bool> returned{false};

    static void* run(void* self) {
        auto& c = *static_cast<CancelledCaller*>(self);
        c.entered = true;
        Sennaccpy(c.dst.data(), c.source->data(), c.source->size(), 1, 200);
        c.returned = true;
        pthread_testcancel();
        return nullptr;
    }
};

TEST_F(TimedCopy, CancellingTheCallingThreadTakesEffectAfterTheCallReturns) {
    STALLING_SOURCE_OR_SKIP(source, StallingSource::kNever);
    CancelledCaller caller{source.get(), std::vector<uint8_t>(source->size())};
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, nullptr, &CancelledCaller::run, &caller), 0);
    while (!caller.entered) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pthread_cancel(thread);
    void* result = nullptr;
    pthread_join(thread, &result);
    EXPECT_EQ(result, PTHREAD_CANCELED);
    EXPECT_TRUE(caller.returned);
    EXPECT_EQ(alive(), 0u);
}

// The stalling page is served only once all three copies are stuck on it, so
// the three calls certainly overlap.
TEST_F(TimedCopy, OverlappingCopiesOnAnEmptyPoolLeaveOneWorkerEach) {
    STALLING_SOURCE_OR_SKIP(source, 3);
    std::vector<std::vector<uint8_t>> dst(3, std::vector<uint8_t>(source->size()));
    bool copied[3] = {false, false, false};
    std::vector<std::thread> callers;
    for (int i = 0; i < 3; ++i)
        callers.emplace_back([&, i] { copied[i] = Sennaccpy(dst[i].data(), source->data(), source->size(), 1, 5000); });
    for (auto& caller : callers) caller.join();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(copied[i]) << i;
        EXPECT_TRUE(dst[i] == source->expected()) << i;
    }
    EXPECT_EQ(created(), 3u);
    EXPECT_EQ(alive(), 3u);
    EXPECT_EQ(sennac::idleWorkerCount(), 3u);
}

// The first worker hangs in a page fault that is never served for it; the
// second attempt's fault is served.
TEST_F(TimedCopy, StalledFirstAttemptIsTerminatedAndTheSecondSucceeds) {
    STALLING_SOURCE_OR_SKIP(source, 2);
    std::vector<uint8_t> dst(source->size(), 0);
    EXPECT_TRUE(Sennaccpy(dst.data(), source->data(), source->size(), 2, 1000));
    // The first attempt waited out its whole limit.
    EXPECT_GE(sleptMs(), 1000u);
    EXPECT_EQ(source->faultsSeen(), 2);
    EXPECT_TRUE(dst == source->expected());
    // The stalled thread has ended; only the successful worker lives, pooled.
    EXPECT_EQ(created(), 2u);
    EXPECT_EQ(alive(), 1u);
    EXPECT_EQ(sennac::idleWorkerCount(), 1u);
    // Nothing of either attempt writes dst any more.
    dst[0] = static_cast<uint8_t>(~dst[0]);
    dst.back() = static_cast<uint8_t>(~dst.back());
    const uint8_t first = dst[0], last = dst.back();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(dst[0], first);
    EXPECT_EQ(dst.back(), last);
}

// Each attempt waits max(timeoutMs / 10, 1) ticks of 10 ms on a worker that
// hangs in a page fault, then terminates it.
TEST_F(TimedCopy, EveryAttemptStallingFailsAfterAttemptsTimesTheLimit) {
    struct Case {
        int attempts;
        int timeoutMs;
        uint64_t attemptsMade;
        uint64_t waitedMs;
    } cases[] = {{3, 100, 3, 300}, {0, 0, 1, 10}, {-4, 19, 1, 10}, {2, -50, 2, 20}};
    for (const Case& c : cases) {
        STALLING_SOURCE_OR_SKIP(source, StallingSource::kNever);
        SCOPED_TRACE(testing::Message() << "attempts " << c.attempts << ", timeoutMs " << c.timeoutMs);
        std::vector<uint8_t> dst(source->size(), 0);
        const uint64_t createdBefore = created();
        const uint64_t sleptBefore = sleptMs();
        EXPECT_FALSE(Sennaccpy(dst.data(), source->data(), source->size(), c.attempts, c.timeoutMs));
        EXPECT_EQ(sleptMs() - sleptBefore, c.waitedMs);
        EXPECT_EQ(created() - createdBefore, c.attemptsMade);
        EXPECT_EQ(alive(), 0u);
        EXPECT_EQ(sennac::idleWorkerCount(), 0u);
    }
}

// Destination pages that hold memory: the pages some worker has written.
size_t residentPages(void* base, size_t bytes, size_t page) {
    std::vector<unsigned char> residency((bytes + page - 1) / page);
    if (mincore(base, bytes, residency.data()) != 0) return SIZE_MAX;
    size_t resident = 0;
    for (unsigned char r : residency) resident += r & 1u;
    return resident;
}

// A copy of 3 GiB runs for seconds; with a 100-ms limit every attempt is cut
// short inside the copy. The mappings reserve nothing: the source reads as
// zero pages, and only the destination pages the workers wrote before they
// were stopped are ever backed by memory. A bulk memcpy may store its first
// bytes last, so progress is counted in written pages, not read at dst[0].
TEST_F(TimedCopy, GigabyteCopyIsStoppedInsideTheCopyAtTheLimit) {
    const size_t bytes = size_t{3} << 30;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
    void* srcMap = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
    void* dstMap = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (srcMap == MAP_FAILED || dstMap == MAP_FAILED) {
        if (srcMap != MAP_FAILED) munmap(srcMap, bytes);
        if (dstMap != MAP_FAILED) munmap(dstMap, bytes);
        GTEST_SKIP() << "cannot map 2 x 3 GiB";
    }
    auto* src = static_cast<uint8_t*>(srcMap);
    auto* dst = static_cast<uint8_t*>(dstMap);
    std::memset(src + bytes - page, 0x5A, page);
    ASSERT_EQ(residentPages(dst, bytes, page), 0u);

    EXPECT_FALSE(Sennaccpy(dst, src, static_cast<uint32_t>(bytes), 2, 100));
    // Each attempt waited exactly its ten ticks before its worker was stopped.
    EXPECT_EQ(sleptMs(), 200u);
    EXPECT_EQ(created(), 2u);
    EXPECT_EQ(alive(), 0u);
    // The copy had begun, and it did not get to the end.
    const size_t written = residentPages(dst, bytes, page);
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, bytes / page);
    EXPECT_EQ(dst[bytes - 1], 0);
    munmap(srcMap, bytes);
    munmap(dstMap, bytes);
}

}  // namespace
