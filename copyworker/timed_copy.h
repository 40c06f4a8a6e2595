// The timed copy with retries, and the stop of the worker threads.
#pragma once

#include <cstdint>

namespace sennac {

// Copies size bytes from src to dst on a pooled worker and waits for it in
// 10-ms ticks, max(timeoutMs / 10, 1) of them. A worker that does not finish
// in time is terminated and the copy is tried again on another, up to
// max(attempts, 1) times. True when one attempt completed in time; after
// false dst may hold part of the copy. The buffers must not overlap.
bool timedCopy(void* dst, const void* src, uint32_t size, int attempts, int timeoutMs);

// Tells every worker to leave its loop and gives the idle ones 800 ms to do
// so. From then on every copy times out. Irreversible.
void stopCopyWorkers();

}  // namespace sennac
