#include "copyworker/worker_pool.h"

#include <new>
#include <vector>

#include "base/lock.h"

namespace sennac {
namespace {

// Constructed at load in this order and destroyed in reverse, so the pool is
// emptied (by the last object) while its lock and storage still exist.
gpu::CriticalSectionLock poolLock;
std::vector<CopyWorker> idleWorkers;

// An idle worker's thread would wake in unmapped code once the library is
// gone: stop and join them all before that.
struct RetireWorkersAtUnload {
    ~RetireWorkersAtUnload() {
        stopWorkers.store(1, std::memory_order_release);
        retireIdleWorkers();
    }
} retireWorkersAtUnload;

}  // namespace

std::optional<CopyWorker> acquireCopyWorker() {
    std::optional<CopyWorker> worker;
    {
        gpu::LockGuard hold(&poolLock);
        if (!idleWorkers.empty()) {
            worker = idleWorkers.back();
            idleWorkers.pop_back();
        }
    }
    if (worker) {
        if (stopWorkers.load(std::memory_order_acquire) == 1) {
            waitForThread(worker->thread);
            closeThreadHandle(worker->thread);
        }
    } else {
        CopyJob* job = new (std::nothrow) CopyJob;
        if (job == nullptr) return std::nullopt;
        worker = CopyWorker{};
        worker->job = job;
        // On failure the worker has no thread: its attempt waits out the
        // limit and times out like any other.
        createThread(copyWorkerMain, job, worker->thread, worker->threadId);
    }
    worker->job->start.store(0, std::memory_order_relaxed);
    worker->job->done.store(0, std::memory_order_relaxed);
    return worker;
}

void returnCopyWorker(const CopyWorker& worker) {
    try {
        gpu::LockGuard hold(&poolLock);
        idleWorkers.push_back(worker);
        return;
    } catch (const std::bad_alloc&) {
    }
    // No room in the pool: the worker cannot be kept.
    CopyWorker unkept = worker;
    discardCopyWorker(unkept);
}

void discardCopyWorker(CopyWorker& worker) {
    terminateThread(worker.thread);
    closeThreadHandle(worker.thread);
    delete worker.job;
    worker.job = nullptr;
}

void retireIdleWorkers() {
    std::vector<CopyWorker> retired;
    {
        gpu::LockGuard hold(&poolLock);
        retired.swap(idleWorkers);
    }
    for (CopyWorker& worker : retired) discardCopyWorker(worker);
}

size_t idleWorkerCount() {
    gpu::LockGuard hold(&poolLock);
    return idleWorkers.size();
}

}  // namespace sennac
