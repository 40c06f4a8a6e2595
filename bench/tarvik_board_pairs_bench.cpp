// The main job on the real 640x640 board pairs, as a host runs it: the
// suspected-flaw search, then inspect on one candidate per record, with the
// pad-coded CAD and with the all-line CAD. Per pair: each call alone (inspect
// with its time per candidate), and both together with pairs per second.
// Then all pairs from N host threads, each thread on its own copies, for the
// thread scaling.
//
// The pairs come from TARVIK_DEEPPCB_DIR (else the folder the build was
// configured with); without them nothing is registered. Inputs a call
// changes (the search rewrites the image and masks, inspect corrects the CAD
// and compacts the candidates) are restored outside the timing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tarvik.h"
#include "tarvik/fixtures/board_pair_inputs.h"
#include "tarvik/fixtures/real_boards.h"

namespace {

using real_boards::Gray;

// One pair's inputs, made once, and what the search gives on them (inspect's
// origin, tile grid and candidates).
struct PairInputs {
    std::string id;
    Gray padCoded, lineOnly, test, cadMask, imgMask;
    scene::SuspectSearchParams search = real_boards::boardPairSearchParams();
    scene::InspectArgs inspect = real_boards::boardPairInspectArgs();
    int32_t origin[2] = {0, 0};
    TileOffsetGrid grid{};
    std::vector<CandidatePair> candidates;
};

// A search's buffers over its own copies of a pair's inputs.
struct SearchBuffers {
    const PairInputs& in;
    Gray img, cadMask, imgMask;
    std::vector<SuspectRecord> records;
    int32_t origin[2] = {0, 0};
    float score = 0;
    TileOffsetGrid grid{};
    int count = 0;

    explicit SearchBuffers(const PairInputs& p)
        : in(p), img(p.test), cadMask(p.cadMask), imgMask(p.imgMask),
          records(size_t(p.search.capacity / 6) + 1) {}
    void restore() {
        img.pixels = in.test.pixels;
        cadMask.pixels = in.cadMask.pixels;
        imgMask.pixels = in.imgMask.pixels;
    }
    int run() {
        const scene::SuspectSearchParams& p = in.search;
        const Gray& cad = in.padCoded;
        count = ::findSuspectedFlaws(cad.data(), cadMask.data(), cad.width, cad.stride, cad.height,
                                     img.data(), imgMask.data(), img.width, img.stride, img.height,
                                     p.radius, p.margin, p.matchThreshold, origin, &score,
                                     p.mergeDistance, p.nearDistance, p.vetoHalfSize, p.vetoOn151,
                                     records.data(), p.capacity, &grid, p.exhaustive, p.mode);
        return count;
    }
    std::vector<CandidatePair> candidates() const {
        return real_boards::candidatesFrom(
            std::vector<SuspectRecord>(records.begin(), records.begin() + std::max(count, 0)));
    }
};

// An inspect call's buffers over its own copies of a CAD and the candidates.
struct InspectBuffers {
    const PairInputs& in;
    const Gray& cadSource;
    Gray cad;
    std::vector<CandidatePair> candidates;
    std::vector<FlawReport> reports;

    InspectBuffers(const PairInputs& p, const Gray& source)
        : in(p), cadSource(source), cad(source), candidates(p.candidates),
          reports(size_t(p.inspect.reportCapacity / 7) + 1) {}
    void restore(const std::vector<CandidatePair>& from) {
        cad.pixels = cadSource.pixels;
        candidates = from;
    }
    int run(const int32_t* origin, const TileOffsetGrid* grid) {
        const scene::InspectArgs& a = in.inspect;
        const Gray& img = in.test;
        return ::inspect(cad.data(), nullptr, cad.width, cad.stride, cad.height, img.data(),
                         img.width, img.stride, img.height, origin[0], origin[1], a.params.data(),
                         int(a.params.size()), candidates.data(), int(candidates.size()),
                         a.suppressRadius, 0, reports.data(), a.reportCapacity, grid,
                         a.near151Checks, nullptr, 0, nullptr, nullptr, 0, 0, a.limits);
    }
};

const std::vector<PairInputs>& pairs() {
    static const std::vector<PairInputs> all = [] {
        std::vector<PairInputs> out;
        for (const real_boards::BoardPair& pair : real_boards::loadPairs(real_boards::dataFolder())) {
            PairInputs p;
            p.id = pair.id;
            p.padCoded = real_boards::padCodedCad(pair);
            p.lineOnly = real_boards::lineCad(pair);
            p.test = real_boards::twoLevelTest(pair);
            p.cadMask = Gray(p.padCoded.width, p.padCoded.stride, p.padCoded.height);
            p.imgMask = Gray(p.test.width, p.test.stride, p.test.height);
            SearchBuffers s(p);
            s.run();
            p.origin[0] = s.origin[0];
            p.origin[1] = s.origin[1];
            p.grid = s.grid;
            p.candidates = s.candidates();
            out.push_back(std::move(p));
        }
        return out;
    }();
    return all;
}

void BM_PairSearch(benchmark::State& state, const PairInputs* p) {
    SearchBuffers s(*p);
    for (auto _ : state) {
        state.PauseTiming();
        s.restore();
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.run());
    }
    state.counters["records"] = s.count;
}

void BM_PairInspect(benchmark::State& state, const PairInputs* p, bool padCoded) {
    InspectBuffers b(*p, padCoded ? p->padCoded : p->lineOnly);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.restore(p->candidates);
        state.ResumeTiming();
        n = b.run(p->origin, &p->grid);
        benchmark::DoNotOptimize(n);
    }
    const double candidates = double(p->candidates.size());
    state.counters["candidates"] = candidates;
    state.counters["reports"] = n;
    // Seconds per candidate: the whole call over its candidates.
    state.counters["per_candidate"] = benchmark::Counter(
        candidates, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The search, then inspect (pad-coded CAD) on its origin, grid and records.
int searchThenInspect(SearchBuffers& s, InspectBuffers& b, benchmark::State& state) {
    state.PauseTiming();
    s.restore();
    b.cad.pixels = b.cadSource.pixels;
    state.ResumeTiming();
    s.run();
    b.candidates = s.candidates();
    return b.run(s.origin, &s.grid);
}

void BM_PairBoth(benchmark::State& state, const PairInputs* p) {
    SearchBuffers s(*p);
    InspectBuffers b(*p, p->padCoded);
    for (auto _ : state) benchmark::DoNotOptimize(searchThenInspect(s, b, state));
    state.counters["pairs_per_s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

// Every pair once per iteration, from each of the benchmark's threads.
void BM_AllPairsBoth(benchmark::State& state) {
    const std::vector<PairInputs>& all = pairs();
    std::vector<SearchBuffers> searches;
    std::vector<InspectBuffers> inspects;
    searches.reserve(all.size());
    inspects.reserve(all.size());
    for (const PairInputs& p : all) {
        searches.emplace_back(p);
        inspects.emplace_back(p, p.padCoded);
    }
    for (auto _ : state)
        for (size_t i = 0; i < all.size(); ++i)
            benchmark::DoNotOptimize(searchThenInspect(searches[i], inspects[i], state));
    state.counters["pairs_per_s"] =
        benchmark::Counter(double(all.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kAvgThreads);
}

const int registered = [] {
    const std::vector<PairInputs>& all = pairs();
    if (all.empty()) {
        std::fprintf(stderr, "board pair benchmarks skipped: no pairs (set TARVIK_DEEPPCB_DIR)\n");
        return 0;
    }
    for (const PairInputs& p : all) {
        benchmark::RegisterBenchmark(("BM_PairSearch/" + p.id).c_str(), BM_PairSearch, &p)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_PairInspect/pad-coded/" + p.id).c_str(), BM_PairInspect,
                                     &p, true)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_PairInspect/all-line/" + p.id).c_str(), BM_PairInspect,
                                     &p, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_PairBoth/" + p.id).c_str(), BM_PairBoth, &p)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_AllPairsBoth", BM_AllPairsBoth)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Threads(1)
        ->Threads(8)
        ->Threads(14);
    return int(all.size());
}();

}  // namespace
