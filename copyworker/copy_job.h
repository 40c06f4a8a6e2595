// The record through which a caller hands one copy to a worker thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace sennac {

// One per worker, on the heap, polled by the worker's thread and freed only
// after that thread has ended. The caller writes dst, src and size and then
// stores start = 1 with release order; the worker loads start with acquire
// order, clears it, copies and stores done = 1 with release order.
struct CopyJob {
    void* dst = nullptr;
    const void* src = nullptr;
    uint32_t size = 0;
    std::atomic<uint8_t> start{0};
    std::atomic<uint8_t> done{0};
};

}  // namespace sennac
