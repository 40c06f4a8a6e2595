// A 64-bit counter that many threads of one launch add into. On the device it
// is the hardware atomic add; on the host (the stand-in device) a real atomic
// fetch-add, so the per-pixel code stays correct however its threads are run.
#pragma once

#include "base/numeric.h"

namespace Qel {

TARVIK_HD inline void addToCounter(unsigned long long* counter, unsigned long long value) {
#ifdef __CUDA_ARCH__
    atomicAdd(counter, value);
#else
    __atomic_fetch_add(counter, value, __ATOMIC_RELAXED);
#endif
}

}  // namespace Qel
