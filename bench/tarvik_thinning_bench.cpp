// Half-width thinning of a 1280x1280 binary board image beside OpenCV's
// Zhang-Suen thinning (cv::ximgproc, from OpenCV's contrib modules).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "imaging/thinning.h"

#if defined(TARVIK_BENCH_HAVE_XIMGPROC)
#include <opencv2/core.hpp>
#include <opencv2/ximgproc.hpp>
#endif

namespace {

constexpr int kSide = 1280;

// A synthetic board: tracks of 3 to 15 pixels in all directions, rectangular
// and round pads (some drilled), and copper pours with clearance holes;
// foreground 255 on 0.
std::vector<uint8_t> boardImage() {
    std::vector<uint8_t> img(size_t(kSide) * kSide, 0);
    // Clips to the board, so a centre or rim may lie outside it. Radius 0 still paints one pixel.
    auto disc = [&](int cx, int cy, int r, uint8_t v) {
        for (int y = std::max(cy - r, 0); y <= std::min(cy + r, kSide - 1); ++y)
            for (int x = std::max(cx - r, 0); x <= std::min(cx + r, kSide - 1); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) img[size_t(y) * kSide + x] = v;
    };
    auto rect = [&](int x0, int y0, int w, int h, uint8_t v) {
        for (int y = std::max(y0, 0); y < std::min(y0 + h, kSide); ++y)
            for (int x = std::max(x0, 0); x < std::min(x0 + w, kSide); ++x) img[size_t(y) * kSide + x] = v;
    };
    // Stamps overlapping discs one pixel apart along the longer axis. Halving the width drops the
    // remainder, so the stroke is 2 * (width / 2) + 1 pixels across: 3 gives 3, 4 gives 5.
    auto track = [&](int x0, int y0, int x1, int y1, int width) {
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        // Keeps the divisor above zero when both ends coincide; the loop then stamps a single
        // disc.
        const int n = std::max(steps, 1);
        for (int i = 0; i <= steps; ++i) disc(x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n, width / 2, 255);
    };
    // The fixed seed repeats the same draws on every run, so timings of one build compare on the
    // same picture.
    std::mt19937 rng(2024);
    // Both ends are included, and hi must not be below lo.
    auto uniform = [&](int lo, int hi) { return lo + int(rng() % unsigned(hi - lo + 1)); };

    for (int i = 0; i < 6; ++i) {  // copper pours with clearance holes
        const int x0 = uniform(0, kSide - 220), y0 = uniform(0, kSide - 160);
        rect(x0, y0, uniform(120, 220), uniform(80, 160), 255);
        // The smallest pour is 120x80 and the offsets stop at 100 and 60, so each hole is centred
        // inside its pour.
        for (int k = 0; k < 5; ++k) disc(x0 + uniform(20, 100), y0 + uniform(20, 60), uniform(6, 14), 0);
    }
    for (int i = 0; i < 160; ++i) {  // tracks, each with a bend
        const int x0 = uniform(20, kSide - 20), y0 = uniform(20, kSide - 20);
        const int len = uniform(60, 400), width = uniform(3, 15);
        const int dir = uniform(0, 3);
        // Directions are right, down, and the two diagonals. 7/10 stands in for 1/sqrt(2): a len
        // of 100 moves 70 on each axis, about 99 pixels in all.
        const int x1 = dir == 0 ? x0 + len : dir == 1 ? x0 : x0 + len * 7 / 10;
        const int y1 = dir == 0 ? y0 : dir == 1 ? y0 + len : y0 + (dir == 2 ? len : -len) * 7 / 10;
        track(x0, y0, x1, y1, width);
        // Starts at the bend with the same width; an end beyond the border is clipped by disc.
        track(x1, y1, x1 + uniform(-80, 80), y1 + uniform(-80, 80), width);
    }
    for (int i = 0; i < 120; ++i) {  // rectangular pads
        rect(uniform(0, kSide - 40), uniform(0, kSide - 40), uniform(10, 40), uniform(10, 40), 255);
    }
    for (int i = 0; i < 80; ++i) {  // round pads, most of them drilled
        const int cx = uniform(30, kSide - 30), cy = uniform(30, kSide - 30), r = uniform(8, 28);
        disc(cx, cy, r, 255);
        // Drilled after the pad is filled, or the fill would close the hole. Three pads in four
        // get one, of radius 2 to 9.
        if (i % 4 != 0) disc(cx, cy, r / 3, 0);
    }
    return img;
}

const std::vector<uint8_t>& board() {
    // Built on the first call and then shared, so each benchmark thins the same pixels.
    static const std::vector<uint8_t> image = boardImage();
    return image;
}

void BM_ThinBinaryGray8_Board1280(benchmark::State& state) {
    std::vector<uint8_t> work(board().size());
    for (auto _ : state) {
        // The thinning overwrites its buffer, so each pass needs a fresh copy; without it later
        // passes would time an already thinned image. The copy is part of the measured time.
        std::copy(board().begin(), board().end(), work.begin());
        imaging::thinBinaryGray8(work.data(), kSide, kSide, kSide);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_ThinBinaryGray8_Board1280)->Unit(benchmark::kMillisecond);

#if defined(TARVIK_BENCH_HAVE_XIMGPROC)
void BM_OpenCvZhangSuenThinning_Board1280(benchmark::State& state) {
    // Wraps the shared board without copying. The cast only satisfies the constructor's signature:
    // thinning reads src and writes dst, so no restoring copy is needed in the loop.
    const cv::Mat src(kSide, kSide, CV_8UC1, const_cast<uint8_t*>(board().data()));
    cv::Mat dst;
    for (auto _ : state) {
        cv::ximgproc::thinning(src, dst, cv::ximgproc::THINNING_ZHANGSUEN);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_OpenCvZhangSuenThinning_Board1280)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
