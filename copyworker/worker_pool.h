// The process-wide pool of idle copy workers, used as a stack.
#pragma once

#include <cstddef>
#include <optional>

#include "copyworker/copy_worker.h"

namespace sennac {

// The last idle worker, or a new one when the pool is empty, with start and
// done cleared. A new worker whose thread cannot be created is returned
// without a thread (its job is never picked up). After stopWorkers is set, a
// pooled worker's thread has ended or is about to, and is waited for here.
// Empty only when no job record can be allocated.
std::optional<CopyWorker> acquireCopyWorker();

// Puts a worker that finished its copy back into the pool.
void returnCopyWorker(const CopyWorker& worker);

// Ends a worker for good: terminates its thread, waits for it, closes the
// handle and only then frees the job.
void discardCopyWorker(CopyWorker& worker);

// Takes every worker out of the pool and discards it. Runs at unload, after
// stopWorkers is set, so that no thread is left running the library's code.
void retireIdleWorkers();

size_t idleWorkerCount();

}  // namespace sennac
