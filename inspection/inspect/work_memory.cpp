/*
 * Allocates the three zeroed blocks of the work memory and turns a failed calloc into
 * std::bad_alloc.
 */
#include "inspection/inspect/work_memory.h"

#include <new>

namespace tarvik {

namespace {

template <typename T>
T* zeroedOrThrow(size_t bytes) {
    void* p = std::calloc(bytes, 1);
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
}

}  // namespace

// If a later allocation throws, the blocks already owned are freed.
InspectWorkMemory::InspectWorkMemory()
    : fillScratch_(zeroedOrThrow<int16_t>(kFillScratchBytes)),
      edgePoints_(zeroedOrThrow<int32_t>(kEdgePointPairs * 2 * sizeof(int32_t))),
      windows_(zeroedOrThrow<uint8_t>(kWindowBlockBytes)) {}

}  // namespace tarvik
