// Stopping the workers cannot be undone and unloading the library ends them
// for good, so these run in a process of their own (a re-executed copy of
// the test binary) and report through its exit status.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "copyworker/thread_layer.h"
#include "copyworker/worker_pool.h"
#include "sennac.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waits for what a thread does on its own time, with an outer limit far
// beyond any healthy machine's delay.
template <typename Condition>
bool eventually(Condition condition) {
    const auto giveUp = Clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (Clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Threads of this process as the kernel sees them.
int liveThreadCount() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.') ++count;
        closedir(tasks);
    }
    return count;
}

// Collects what went wrong; the child's exit status and stderr carry it out.
struct Verdict {
    std::string failures;
    void check(bool ok, const std::string& what) {
        if (!ok) failures += what + "\n";
    }
    [[noreturn]] void exitWithIt() const {
        std::fputs(failures.c_str(), stderr);
        std::exit(failures.empty() ? 0 : 1);
    }
};

void copiesTimeOutAfterTheStop() {
    Verdict v;
    const int threadsAtStart = liveThreadCount();
    std::vector<char> src(4096, 'x'), dst(4096, 0);
    v.check(Sennaccpy(dst.data(), src.data(), 4096, 1, 10000), "a copy before the stop failed");
    v.check(sennac::idleWorkerCount() == 1, "no worker was pooled before the stop");

    // The pooled worker sees the stop at its next look and ends.
    destroySennacEnv();
    v.check(eventually([] { return sennac::threadsAlive() == 0; }),
            "a pooled worker is still alive after destroySennacEnv");
    v.check(eventually([&] { return liveThreadCount() == threadsAtStart; }),
            "a worker thread is still running after destroySennacEnv");

    const uint64_t sleptBefore = sennac::millisecondsSleptOnThisThread();
    v.check(!Sennaccpy(dst.data(), src.data(), 4096, 3, 100), "a copy after the stop succeeded");
    const uint64_t waited = sennac::millisecondsSleptOnThisThread() - sleptBefore;
    v.check(waited == 300, "3 attempts of 100 ms waited " + std::to_string(waited) + " ms");
    v.check(sennac::threadsAlive() == 0, "worker threads are alive after the failed copy");
    v.check(liveThreadCount() == threadsAtStart, "worker threads are running after the failed copy");
    v.check(sennac::idleWorkerCount() == 0, "workers came back to the pool after the stop");
    v.exitWithIt();
}

// Unloading a library whose pooled worker still sleeps in its code must stop
// and join that worker first; otherwise it wakes in unmapped memory.
void unloadingTheLibraryEndsItsPooledWorkers() {
    Verdict v;
    const int threadsAtStart = liveThreadCount();
    void* library = dlopen(SENNAC_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "dlopen: %s\n", dlerror());
        std::exit(2);
    }
    using Copy = bool (*)(void*, const void*, uint32_t, int, int);
    auto copy = reinterpret_cast<Copy>(dlsym(library, "Sennaccpy"));
    std::vector<char> src(4096, 'y'), dst(4096, 0);
    v.check(copy != nullptr && copy(dst.data(), src.data(), 4096, 1, 10000), "the loaded library's copy failed");
    v.check(liveThreadCount() == threadsAtStart + 1, "the loaded library has no pooled worker thread");

    dlclose(library);
    v.check(dlopen(SENNAC_SHARED_LIBRARY, RTLD_NOW | RTLD_NOLOAD) == nullptr, "the library stayed loaded");
    v.check(liveThreadCount() == threadsAtStart, "a worker thread outlived the library");
    // Long enough for a surviving worker to wake from its 50-ms sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    v.exitWithIt();
}

class SennacSeparateProcessDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(SennacSeparateProcessDeathTest, AfterDestroySennacEnvEveryAttemptTimesOutAndNoWorkerIsLeft) {
    EXPECT_EXIT(copiesTimeOutAfterTheStop(), ::testing::ExitedWithCode(0), "");
}

TEST_F(SennacSeparateProcessDeathTest, UnloadingTheLibraryStopsAndJoinsItsPooledWorkers) {
    EXPECT_EXIT(unloadingTheLibraryEndsItsPooledWorkers(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
