// findSuspectedFlaws on the real 640x640 board pairs and on a synthetic
// 2048x2048 image in a 2400x2400 CAD, with the library's stages beside the
// plain reference stages, and the time split by stage.
//
// Counters per pair: origin, score, records, defect boxes with a record
// inside, records in no box; per run: milliseconds in each stage.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "inspection/suspect_search/driver.h"
#include "tarvik/fixtures/real_boards.h"
#include "tarvik/fixtures/sample_board.h"
#include "tarvik/fixtures/search_comparison.h"
#include "tarvik/reference/plain_suspect_search.h"

namespace {

using Clock = std::chrono::steady_clock;

// Time spent in each stage since the last reset, in seconds.
struct StageClock {
    double shrink = 0, prepare = 0, reg = 0, edges = 0;
    const tarvik::SuspectSearchStages* inner = nullptr;
};
StageClock clocks;

template <typename F>
auto timed(double& into, F&& f) {
    const auto t0 = Clock::now();
    if constexpr (std::is_void_v<decltype(f())>) {
        f();
        into += std::chrono::duration<double>(Clock::now() - t0).count();
    } else {
        auto r = f();
        into += std::chrono::duration<double>(Clock::now() - t0).count();
        return r;
    }
}

void timedShrink(const uint8_t* img, uint8_t* mask, int w, int s, int h) {
    timed(clocks.shrink, [&] { clocks.inner->shrinkImageMask(img, mask, w, s, h); });
}
void timedPrepare(tarvik::SuspectSearch& s) {
    timed(clocks.prepare, [&] { clocks.inner->preparePlanes(s); });
}
void timedRegister(tarvik::SuspectSearch& s) {
    timed(clocks.reg, [&] { clocks.inner->registerImage(s); });
}
bool timedEdges(tarvik::SuspectSearch& s) {
    return timed(clocks.edges, [&] { return clocks.inner->runEdgePasses(s); });
}
constexpr tarvik::SuspectSearchStages kTimedStages{&timedShrink, &timedPrepare, &timedRegister,
                                                   &timedEdges};

// One search per iteration on fresh copies of the inputs; the copies are
// made (and freed) outside the timing.
scene::SearchOutcome searchLoop(benchmark::State& state, const scene::SuspectSearchRun& run,
                                const tarvik::SuspectSearchStages& stages) {
    clocks = StageClock{};
    clocks.inner = &stages;
    scene::SearchOutcome out;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto search = std::make_unique<scene::PreparedSearch>(run);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        search->run(kTimedStages);
        total += std::chrono::duration<double>(Clock::now() - t0).count();
        state.PauseTiming();
        out = search->outcome();
        search.reset();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["ms_prepare"] = 1e3 * clocks.prepare / n;
    state.counters["ms_register"] = 1e3 * clocks.reg / n;
    state.counters["ms_edges"] = 1e3 * clocks.edges / n;
    state.counters["ms_rest"] =
        1e3 * (total - clocks.prepare - clocks.reg - clocks.edges) / n;  // cleaning, masks, scratch
    state.counters["records"] = out.count;
    state.counters["origin_x"] = out.origin[0];
    state.counters["origin_y"] = out.origin[1];
    state.counters["score"] = out.score;
    return out;
}

void realPair(benchmark::State& state, const real_boards::BoardPair* pair, bool plain) {
    const scene::SuspectSearchRun run = real_boards::searchInputs(*pair, {});
    const scene::SearchOutcome out =
        searchLoop(state, run, plain ? reference::kPlainStages : tarvik::kSuspectSearchStages);
    const real_boards::Tally t = real_boards::tallyRecords(*pair, out.records);
    state.counters["boxes"] = double(pair->defects.size());
    state.counters["boxes_hit"] = t.boxesHit;
    state.counters["outside"] = t.recordsOutside;
}

// The synthetic case: the sample board over 2400x2400 with a few flaws, the
// image a 2048x2048 window at (176, 176).
const scene::SuspectSearchRun& largeBoard() {
    static const scene::SuspectSearchRun run = [] {
        scene::SceneBuilder b(2400, 2400);
        scene::drawSampleBoard(b);
        for (int k = 0; k < 40; ++k)
            b.extraBlob({300.0 + 47 * k, 300.0 + 41 * ((k * 7) % 40)}, 3 + k % 4);
        b.imageWindow(176, 176, 2048, 2048);
        b.shift(3, -2);
        return scene::SuspectSearchRun(b);
    }();
    return run;
}

void BM_SuspectSearch_Large(benchmark::State& state) {
    searchLoop(state, largeBoard(), tarvik::kSuspectSearchStages);
}
void BM_SuspectSearch_Large_Plain(benchmark::State& state) {
    searchLoop(state, largeBoard(), reference::kPlainStages);
}
BENCHMARK(BM_SuspectSearch_Large)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SuspectSearch_Large_Plain)->Unit(benchmark::kMillisecond)->MinTime(2.0);

const int registerRealPairs = [] {
    static const std::vector<real_boards::BoardPair> pairs =
        real_boards::loadPairs(real_boards::dataFolder());
    for (const real_boards::BoardPair& p : pairs) {
        benchmark::RegisterBenchmark(("BM_SuspectSearch_Pair/" + p.id).c_str(), realPair, &p, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_SuspectSearch_Pair_Plain/" + p.id).c_str(), realPair, &p,
                                     true)
            ->Unit(benchmark::kMillisecond);
    }
    return int(pairs.size());
}();

}  // namespace
