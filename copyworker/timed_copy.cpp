#include "copyworker/timed_copy.h"

#include <algorithm>
#include <optional>

#include "copyworker/worker_pool.h"

namespace sennac {
namespace {

// Looks at done up to ticks times with a 10-ms sleep after each miss, and
// once more after the last sleep.
bool waitForDone(const CopyJob& job, int ticks) {
    for (int tick = 0; tick < ticks; ++tick) {
        if (job.done.load(std::memory_order_acquire) == 1) return true;
        sleepMilliseconds(10);
    }
    return job.done.load(std::memory_order_acquire) == 1;
}

}  // namespace

bool timedCopy(void* dst, const void* src, uint32_t size, int attempts, int timeoutMs) {
    attempts = std::max(attempts, 1);
    const int ticks = std::max(timeoutMs / 10, 1);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::optional<CopyWorker> worker = acquireCopyWorker();
        if (!worker) continue;  // no memory for a job: this attempt fails
        CopyJob& job = *worker->job;
        job.dst = dst;
        job.src = src;
        job.size = size;
        job.start.store(1, std::memory_order_release);
        if (waitForDone(job, ticks)) {
            returnCopyWorker(*worker);
            return true;
        }
        // After this no thread of the attempt is left to write dst.
        discardCopyWorker(*worker);
    }
    return false;
}

void stopCopyWorkers() {
    stopWorkers.store(1, std::memory_order_release);
    sleepMilliseconds(800);
}

}  // namespace sennac
