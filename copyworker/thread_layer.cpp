#include "copyworker/thread_layer.h"

#include <cerrno>
#include <ctime>
#include <new>

#include <atomic>

namespace sennac {
namespace {

std::atomic<uint64_t> createdCount{0};
std::atomic<uint64_t> aliveCount{0};
std::atomic<uint32_t> lastThreadId{0};
// What the calling thread has asked to sleep, whatever the clock then did.
thread_local uint64_t sleptOnThisThread = 0;

struct ThreadStart {
    ThreadBody body;
    void* argument;
};

// Holds only plain values, so a cancellation may unwind through it at any
// point of the body. A thread that returns counts itself as ended; one that
// is cancelled is counted by the wait that reaps it.
void* threadEntry(void* raw) {
    ThreadStart start = *static_cast<ThreadStart*>(raw);
    delete static_cast<ThreadStart*>(raw);
    const uintptr_t exitCode = start.body(start.argument);
    aliveCount.fetch_sub(1, std::memory_order_acq_rel);
    return reinterpret_cast<void*>(exitCode);
}

}  // namespace

bool createThread(ThreadBody body, void* argument, ThreadHandle& handle, uint32_t& threadId) {
    handle = ThreadHandle{};
    auto* start = new (std::nothrow) ThreadStart{body, argument};
    if (start == nullptr) return false;
    // Counted alive before it runs, so that it cannot be counted ended first.
    aliveCount.fetch_add(1, std::memory_order_acq_rel);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, threadEntry, start) != 0) {
        aliveCount.fetch_sub(1, std::memory_order_acq_rel);
        delete start;
        return false;
    }
    createdCount.fetch_add(1, std::memory_order_acq_rel);
    handle.thread = thread;
    handle.joinable = true;
    threadId = lastThreadId.fetch_add(1, std::memory_order_relaxed) + 1;
    return true;
}

void terminateThread(ThreadHandle& handle) {
    if (!handle.joinable) return;
    // A thread that has already ended is still a valid target until joined.
    pthread_cancel(handle.thread);
    waitForThread(handle);
}

void waitForThread(ThreadHandle& handle) {
    if (!handle.joinable) return;
    void* result = nullptr;
    pthread_join(handle.thread, &result);
    if (result == PTHREAD_CANCELED) aliveCount.fetch_sub(1, std::memory_order_acq_rel);
    handle.joinable = false;
}

void closeThreadHandle(ThreadHandle& handle) { handle = ThreadHandle{}; }

void sleepMilliseconds(uint32_t milliseconds) {
    sleptOnThisThread += milliseconds;
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void allowTerminationAnywhere() {
    int previous;
    pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, &previous);
}

void allowTerminationAtSleepOnly() {
    int previous;
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &previous);
}

int holdCallerCancellation() {
    int previous = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
    return previous;
}

void releaseCallerCancellation(int previousState) {
    int ignored;
    pthread_setcancelstate(previousState, &ignored);
}

uint64_t threadsCreated() { return createdCount.load(std::memory_order_acquire); }

uint64_t threadsAlive() { return aliveCount.load(std::memory_order_acquire); }

uint64_t millisecondsSleptOnThisThread() { return sleptOnThisThread; }

}  // namespace sennac
