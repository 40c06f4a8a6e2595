/*
 * Allows a loop level only up to both the probed processor level and a process-wide cap.
 */
#include "base/cpu_features.h"

#include <atomic>

namespace imaging {

namespace {

CpuLevel probeCpuLevel() {
#if TARVIK_X86_VECTOR_LOOPS
    if (!__builtin_cpu_supports("ssse3")) return CpuLevel::Baseline;
    return __builtin_cpu_supports("avx2") ? CpuLevel::Avx2 : CpuLevel::Ssse3;
#else
    return CpuLevel::Baseline;
#endif
}

// Starts at the top level, so until a cap is set the probe alone decides.
std::atomic<CpuLevel> cap{CpuLevel::Avx2};

}  // namespace

bool cpuRuns(CpuLevel level) {
    static const CpuLevel probed = probeCpuLevel();
    return level <= probed && level <= cap.load(std::memory_order_relaxed);
}

CpuLevelCap::CpuLevelCap(CpuLevel level) : replaced_(cap.exchange(level)) {}

// Overlapping caps must end in reverse order, or a stale level is put back.
CpuLevelCap::~CpuLevelCap() { cap.store(replaced_); }

}  // namespace imaging
