// Sennac's extern "C" layer: checks the host's arguments, catches every
// exception and calls one internal function per export.
#include "sennac.h"

#include <cstdint>

#include "base/guarded_call.h"
#include "copyworker/thread_layer.h"
#include "copyworker/timed_copy.h"

namespace {

// Two ranges a plain copy can run on: both inside the address space, not
// overlapping, and not null unless there is nothing to copy.
bool copyRangesUsable(const void* dst, const void* src, uint32_t size) {
    if (size == 0) return true;
    if (dst == nullptr || src == nullptr) return false;
    const uintptr_t to = reinterpret_cast<uintptr_t>(dst);
    const uintptr_t from = reinterpret_cast<uintptr_t>(src);
    if (to > UINTPTR_MAX - size || from > UINTPTR_MAX - size) return false;
    return to + size <= from || from + size <= to;
}

}  // namespace

extern "C" SENNAC_API bool Sennaccpy(void* dst, const void* src, uint32_t size, int attempts,
                                     int timeoutMs) {
    const int cancellation = sennac::holdCallerCancellation();
    const bool copied = imaging::guardedCall(false, [&] {
        if (!copyRangesUsable(dst, src, size)) return false;
        return sennac::timedCopy(dst, src, size, attempts, timeoutMs);
    });
    sennac::releaseCallerCancellation(cancellation);
    return copied;
}

extern "C" SENNAC_API void destroySennacEnv(void) {
    const int cancellation = sennac::holdCallerCancellation();
    imaging::guardedCall([] { sennac::stopCopyWorkers(); });
    sennac::releaseCallerCancellation(cancellation);
}
