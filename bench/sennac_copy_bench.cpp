// Copy throughput and per-call latency of Sennaccpy beside a plain memcpy of
// the same buffers. Sennaccpy's figures include the hand-over: a pooled
// worker looks for work every 50 ms and the caller for completion every
// 10 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "sennac.h"

namespace {

constexpr int kGenerousLimitMs = 60000;

struct Buffers {
    explicit Buffers(size_t size) : src(size), dst(size) {
        for (size_t i = 0; i < size; ++i) src[i] = static_cast<uint8_t>(i * 31 + 7);
        std::memset(dst.data(), 0, size);  // touch every page before timing
    }
    std::vector<uint8_t> src;
    std::vector<uint8_t> dst;
};

void sennaccpyOnce(benchmark::State& state, Buffers& b) {
    if (!Sennaccpy(b.dst.data(), b.src.data(), static_cast<uint32_t>(b.src.size()), 1, kGenerousLimitMs))
        state.SkipWithError("Sennaccpy timed out");
}

void BM_SennaccpyThroughput(benchmark::State& state) {
    Buffers b(static_cast<size_t>(state.range(0)));
    sennaccpyOnce(state, b);  // a pooled worker from here on
    for (auto _ : state) {
        sennaccpyOnce(state, b);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_MemcpyThroughput(benchmark::State& state) {
    Buffers b(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        std::memcpy(b.dst.data(), b.src.data(), b.src.size());
        benchmark::DoNotOptimize(b.dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// Per-call time of a copy too small to matter: the cost of the hand-over.
void BM_SennaccpyLatency(benchmark::State& state) {
    Buffers b(64);
    sennaccpyOnce(state, b);
    for (auto _ : state) sennaccpyOnce(state, b);
}

void BM_MemcpyLatency(benchmark::State& state) {
    Buffers b(64);
    for (auto _ : state) {
        std::memcpy(b.dst.data(), b.src.data(), b.src.size());
        benchmark::DoNotOptimize(b.dst.data());
        benchmark::ClobberMemory();
    }
}

constexpr int64_t kMiB = 1 << 20;

BENCHMARK(BM_SennaccpyThroughput)->RangeMultiplier(4)->Range(kMiB, 256 * kMiB)->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyThroughput)->RangeMultiplier(4)->Range(kMiB, 256 * kMiB)->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SennaccpyLatency)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyLatency)->UseRealTime()->Unit(benchmark::kNanosecond);

}  // namespace
