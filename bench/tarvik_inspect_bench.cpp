// The inspect driver's per-candidate work (windows, coarse alignment,
// feature class) on a synthetic 2000x2000 board with 500 candidates, and the
// whole export call beside the same call without candidates (the CAD
// corrections), so that the per-candidate share shows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "inspection/inspect/candidate_windows.h"
#include "inspection/inspect/inspect_settings.h"
#include "inspection/inspect/work_memory.h"
#include "tarvik.h"
#include "tarvik/fixtures/scene_builder.h"

namespace {

constexpr int kSide = 2000;
constexpr int kCandidates = 500;

struct Board {
    scene::Gray cad, img;
    std::vector<CandidatePair> candidates;
    std::vector<float> params = scene::InspectArgs().params;
};

// Tracks of 3 to 15 pixels in all directions with a bend, rectangular and
// round pads (some drilled), a few 150/151 zones; the image is the board
// moved by (3, -2) with nicks and blobs. Candidates lie on feature points.
Board makeBoard() {
    scene::SceneBuilder b(kSide, kSide);
    std::mt19937 rng(7);
    auto uniform = [&](int lo, int hi) { return lo + int(rng() % unsigned(hi - lo + 1)); };
    std::vector<scene::Pt> onFeatures;
    for (int i = 0; i < 250; ++i) {
        const scene::Pt a{double(uniform(40, kSide - 40)), double(uniform(40, kSide - 40))};
        const int len = uniform(60, 300), dir = uniform(0, 3);
        const scene::Pt m{a.x + (dir == 1 ? 0 : len), a.y + (dir == 0 ? 0 : dir == 3 ? -len : len)};
        const scene::Pt e{m.x + uniform(-80, 80), m.y + uniform(-80, 80)};
        const double width = uniform(3, 15);
        b.line(a, m, width);
        b.line(m, e, width);
        onFeatures.push_back(m);
    }
    for (int i = 0; i < 200; ++i) {
        const int x = uniform(20, kSide - 60), y = uniform(20, kSide - 60);
        b.rectPad({x, y, x + uniform(10, 40), y + uniform(10, 40)});
        onFeatures.push_back({double(x), double(y + 5)});
    }
    for (int i = 0; i < 120; ++i) {
        const scene::Pt c{double(uniform(30, kSide - 30)), double(uniform(30, kSide - 30))};
        const int r = uniform(8, 28);
        b.roundPad(c, r);
        if (i % 3 != 0) b.drilledHole(c, r / 3);
        onFeatures.push_back({c.x + r, c.y});
    }
    for (int i = 0; i < 12; ++i) {
        const int x = uniform(0, kSide - 100), y = uniform(0, kSide - 100);
        b.zone({x, y, x + uniform(20, 90), y + uniform(20, 90)}, i % 2 ? 150 : 151);
    }
    for (int i = 0; i < 60; ++i) {
        const scene::Pt& p = onFeatures[size_t(uniform(0, int(onFeatures.size()) - 1))];
        if (i % 2)
            b.nick(p, uniform(2, 5));
        else
            b.extraBlob({p.x + 6, p.y}, uniform(2, 5));
    }
    b.shift(3, -2);

    Board board{b.cad(), b.image(), {}};
    for (int i = 0; i < kCandidates; ++i) {
        const scene::Pt& p = onFeatures[size_t(i) % onFeatures.size()];
        const float x = float(p.x) + float(uniform(-4, 4)), y = float(p.y) + float(uniform(-4, 4));
        board.candidates.push_back({x, y, x, y, 0});
    }
    return board;
}

const Board& board() {
    static const Board b = makeBoard();
    return b;
}

tarvik::InspectCall callOn(const Board& b, scene::Gray& cad, std::vector<CandidatePair>& candidates,
                           std::vector<FlawReport>& reports) {
    tarvik::InspectCall c;
    c.cad = cad.data();
    c.cadWidth = c.cadStride = c.cadHeight = kSide;
    c.img = b.img.data();
    c.imgWidth = c.imgStride = c.imgHeight = kSide;
    c.params = b.params.data();
    c.paramCount = int(b.params.size());
    c.candidates = candidates.data();
    c.candidateCount = int(candidates.size());
    c.reports = reports.data();
    c.reportCapacity = int(reports.size()) * 7;
    c.padBackgroundChecks = true;
    return c;
}

// What the driver does for each candidate before the candidate checks.
void BM_InspectCandidateWindowsAlignmentClass(benchmark::State& state) {
    const Board& b = board();
    scene::Gray cad = b.cad;
    std::vector<CandidatePair> candidates = b.candidates;
    std::vector<FlawReport> reports(16);
    const tarvik::InspectCall call = callOn(b, cad, candidates, reports);
    const tarvik::InspectSettings settings = tarvik::deriveInspectSettings(call);
    tarvik::InspectWorkMemory memory;
    const tarvik::InspectContext context{call, settings, memory};
    for (auto _ : state) {
        for (const CandidatePair& p : candidates) {
            tarvik::CandidateState s;
            s.cadX = int(p.cadX + 0.5f);
            s.cadY = int(p.cadY + 0.5f);
            s.imgX = int(p.imgX + 0.5f);
            s.imgY = int(p.imgY + 0.5f);
            tarvik::prepareCandidateWindows(context, s);
            benchmark::DoNotOptimize(s);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCandidates);
}
BENCHMARK(BM_InspectCandidateWindowsAlignmentClass)->Unit(benchmark::kMillisecond);

// The whole export, CAD corrections and candidate checks included, with room
// for a report per candidate; the CAD and the candidate array (which the
// export corrects and compacts in place) are restored outside the timing.
void inspectExport(benchmark::State& state, int candidateCount) {
    const Board& b = board();
    scene::Gray cad = b.cad;
    std::vector<CandidatePair> candidates = b.candidates;
    std::vector<FlawReport> reports(size_t(kCandidates) + 1);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        cad.pixels = b.cad.pixels;
        candidates = b.candidates;
        state.ResumeTiming();
        n = ::inspect(cad.data(), nullptr, kSide, kSide, kSide, b.img.data(), kSide, kSide, kSide,
                      0, 0, b.params.data(), int(b.params.size()), candidates.data(),
                      candidateCount, 0, 0, reports.data(), int(reports.size()) * 7, nullptr, true,
                      nullptr, 0, nullptr, nullptr, 0, 0, nullptr);
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * candidateCount);
    state.counters["reports"] = n;
}

void BM_InspectExport_500Candidates(benchmark::State& state) { inspectExport(state, kCandidates); }
BENCHMARK(BM_InspectExport_500Candidates)->Unit(benchmark::kMillisecond);

void BM_InspectExport_NoCandidates(benchmark::State& state) { inspectExport(state, 0); }
BENCHMARK(BM_InspectExport_NoCandidates)->Unit(benchmark::kMillisecond);

}  // namespace
