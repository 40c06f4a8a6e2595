#include "copyworker/copy_worker.h"

#include <cstring>

namespace sennac {

std::atomic<uint8_t> stopWorkers{0};

// Everything from here down to memcpy runs while the thread may be stopped at
// any instruction: plain values only, nothing to clean up.
void copyBytes(void* dst, const void* src, size_t size) {
    // Where memcpy checks its whole range before it stores anything (as
    // sanitizers do), slices bound that check to one slice at a time. They
    // are large enough that memcpy keeps its fastest bulk path, which may
    // store a slice's first bytes last: how far a copy got shows in the
    // pages it has written, not in its first byte.
    constexpr size_t kSlice = size_t{256} << 20;
    auto* to = static_cast<unsigned char*>(dst);
    auto* from = static_cast<const unsigned char*>(src);
    while (size > 0) {
        const size_t n = size < kSlice ? size : kSlice;
        std::memcpy(to, from, n);
        to += n;
        from += n;
        size -= n;
    }
}

uint32_t copyWorkerMain(void* argument) {
    CopyJob* job = static_cast<CopyJob*>(argument);
    while (stopWorkers.load(std::memory_order_acquire) == 0) {
        if (job->start.load(std::memory_order_acquire) == 1) {
            void* dst = job->dst;
            const void* src = job->src;
            const uint32_t size = job->size;
            job->start.store(0, std::memory_order_relaxed);
            // A source that hangs (a page fault never served) or a copy of
            // gigabytes must still be stoppable when the caller gives up.
            allowTerminationAnywhere();
            copyBytes(dst, src, size);
            allowTerminationAtSleepOnly();
            job->done.store(1, std::memory_order_release);
        }
        sleepMilliseconds(50);
    }
    return 0;
}

}  // namespace sennac
