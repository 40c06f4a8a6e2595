// The one place that asks the processor which vector instructions it has.
// The libraries are built for plain x86-64, so they run on any such
// processor; a loop that uses more is built for it with a function target
// attribute and runs only where cpuRuns says so.
#pragma once

// Whether this compiler can build such loops (function target attributes on
// x86-64).
#if defined(__x86_64__) && defined(__GNUC__)
#define TARVIK_X86_VECTOR_LOOPS 1
#else
#define TARVIK_X86_VECTOR_LOOPS 0
#endif

// Marks a function (or a lambda, after its parameter list) that must always
// be inlined into its caller; see runOnBestCpuLevel.
#define TARVIK_ALWAYS_INLINE __attribute__((always_inline))

namespace imaging {

// The levels a loop may be built for, in rising order; each includes the
// ones below it.
enum class CpuLevel { Baseline, Ssse3, Avx2 };

// Whether loops built for `level` may run: the processor has it and no
// CpuLevelCap holds the loops below it.
bool cpuRuns(CpuLevel level);

// While it lives, every loop runs as built for `level` or below, whatever
// the processor has: tests run the baseline loops this way on any machine.
// Caps are process-wide and meant for one thread at a time; each restores
// the cap it replaced.
class CpuLevelCap {
public:
    explicit CpuLevelCap(CpuLevel level);
    ~CpuLevelCap();
    CpuLevelCap(const CpuLevelCap&) = delete;
    CpuLevelCap& operator=(const CpuLevelCap&) = delete;

private:
    CpuLevel replaced_;
};

namespace detail {

#if TARVIK_X86_VECTOR_LOOPS
template <typename Loop>
__attribute__((target("avx2"))) void runBuiltForAvx2(const Loop& loop) {
    loop();
}
#endif

}  // namespace detail

// Runs `loop()` built for AVX2 where cpuRuns(CpuLevel::Avx2), and built for
// the baseline elsewhere: one source, two builds, the same results (each
// build may vectorise differently, but every lane keeps its order of
// operations and nothing is contracted into fused multiply-adds). The AVX2
// build is whatever gets inlined into a function compiled for AVX2, so mark
// `loop` and the functions it calls TARVIK_ALWAYS_INLINE.
template <typename Loop>
void runOnBestCpuLevel(const Loop& loop) {
#if TARVIK_X86_VECTOR_LOOPS
    if (cpuRuns(CpuLevel::Avx2)) {
        detail::runBuiltForAvx2(loop);
        return;
    }
#endif
    loop();
}

}  // namespace imaging
