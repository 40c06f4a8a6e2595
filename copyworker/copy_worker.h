// A worker thread of the copy pool and the loop it runs.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "copyworker/copy_job.h"
#include "copyworker/thread_layer.h"

namespace sennac {

struct CopyWorker {
    ThreadHandle thread;   // not joinable when the thread could not be created or has been reaped
    uint32_t threadId = 0;
    CopyJob* job = nullptr;
};

// Set once to 1 to make every worker leave its loop; never cleared.
extern std::atomic<uint8_t> stopWorkers;

// The body of every worker thread: polls its job every 50 ms and runs each
// copy handed to it, until stopWorkers is set. Exit code 0.
uint32_t copyWorkerMain(void* job);

// Copies size bytes between non-overlapping buffers; nothing at all when
// size is 0, so the pointers may then be null.
void copyBytes(void* dst, const void* src, size_t size);

}  // namespace sennac
