// Rotated sub-images and the gray copy beside OpenCV's single-thread
// warpAffine and Mat::copyTo on the same work: a 1024x1024 window turned by
// 7.5 degrees out of a 4096x4096 source, and a 4096x4096 copy.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>

#include "imaging/bilinear_sampler.h"
#include "support/gray_image.h"
#include "tarvik.h"

#if TARVIK_BENCH_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using testing_support::Gray;

// Times sub-image extraction and whole-image copying, first alone and then, with OpenCV built in,
// against the matching OpenCV calls. All of them read one shared random source and write to a
// destination allocated before the timed loop. The plain benchmarks report pixels per second
// through countPixels. The ratio benchmarks instead hand two callables to againstPeer, which times
// them alternately and reports its own counters. The OpenCV warps take their geometry from
// turnMatrix, which must agree with the centre and angle passed to our functions.
constexpr int kSourceSide = 4096;
constexpr int kWindowSide = 1024;
constexpr float kAngleDeg = 7.5f;
constexpr float kCentreX = 2048.3f;
constexpr float kCentreY = 2047.6f;

const Gray& source() {
    // Built on the first call and kept for the rest of the run. Callers fetch it before their
    // timed loop, so generating the 16 MiB of pixels is not measured.
    static const Gray src = testing_support::randomGray(kSourceSide, kSourceSide, kSourceSide, 1);
    return src;
}

void countPixels(benchmark::State& state, int64_t pixelsPerCall) {
    // Must be called after the loop, when the iteration count is final.
    state.SetItemsProcessed(state.iterations() * pixelsPerCall);
}

void BM_GetSubGray_CpuBilinear(benchmark::State& state) {
    const Gray& src = source();
    Gray dst(kWindowSide, kWindowSide, kWindowSide);
    for (auto _ : state) {
        getSubGray(src.data(), kSourceSide, kSourceSide, kSourceSide, dst.data(), kWindowSide,
                   kWindowSide, kWindowSide, kCentreX, kCentreY, kAngleDeg, false);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    countPixels(state, int64_t{kWindowSide} * kWindowSide);
}
BENCHMARK(BM_GetSubGray_CpuBilinear)->Unit(benchmark::kMillisecond);

// The one-pixel-at-a-time loop the vector loop must match, for scale.
void BM_SubGrayBilinear_ScalarLoop(benchmark::State& state) {
    const Gray& src = source();
    Gray dst(kWindowSide, kWindowSide, kWindowSide);
    // The sampler wants sine and cosine, not degrees: 7.5 degrees is about 0.1309 radians. Both
    // are worked out once, outside the timing.
    const float a = kAngleDeg / 180.0f * 3.1415925f;
    // Holds raw pointers into src and dst, so both must stay alive and unresized while it is in
    // use.
    const imaging::BilinearSampling sampling{
        src.data(),  kSourceSide, kSourceSide, kSourceSide, dst.data(),
        kWindowSide, kWindowSide, kWindowSide, kCentreX,    kCentreY,
        std::sin(a), std::cos(a), imaging::BilinearSumOrder::Rotated};
    for (auto _ : state) {
        imaging::sampleBilinearScalar(sampling);
        benchmark::DoNotOptimize(dst.data());
        // Together with DoNotOptimize this makes the compiler treat the written pixels as
        // observed, so the stores cannot be dropped.
        benchmark::ClobberMemory();
    }
    countPixels(state, int64_t{kWindowSide} * kWindowSide);
}
BENCHMARK(BM_SubGrayBilinear_ScalarLoop)->Unit(benchmark::kMillisecond);

void BM_GetSubGrayNearest(benchmark::State& state) {
    const Gray& src = source();
    Gray dst(kWindowSide, kWindowSide, kWindowSide);
    for (auto _ : state) {
        getSubGrayNearest(src.data(), kSourceSide, kSourceSide, kSourceSide, dst.data(),
                          kWindowSide, kWindowSide, kWindowSide, kCentreX, kCentreY, kAngleDeg);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    countPixels(state, int64_t{kWindowSide} * kWindowSide);
}
BENCHMARK(BM_GetSubGrayNearest)->Unit(benchmark::kMillisecond);

void BM_CopyGray(benchmark::State& state) {
    const Gray& src = source();
    Gray dst(kSourceSide, kSourceSide, kSourceSide);
    for (auto _ : state) {
        // The destination comes first here, whereas the sub-image functions take the source first.
        copyGray(dst.data(), kSourceSide, kSourceSide, kSourceSide, src.data(), kSourceSide,
                 kSourceSide, kSourceSide);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    countPixels(state, int64_t{kSourceSide} * kSourceSide);
}
BENCHMARK(BM_CopyGray)->Unit(benchmark::kMillisecond);

#if TARVIK_BENCH_HAVE_OPENCV

// The inverse map of the same turn: destination (x, y) samples the source at
// (u·c - v·s + centreX, u·s + v·c + centreY) with (u, v) the offset from the
// window's centre. Outside pixels keep their content, as ours do.
cv::Mat turnMatrix() {
    const double a = kAngleDeg / 180.0 * 3.1415925;
    // h is the window's centre, 511.5, halfway between pixels 511 and 512 because the side is
    // even.
    const double c = std::cos(a), s = std::sin(a), h = (kWindowSide - 1) * 0.5;
    // Putting u = x - h and v = y - h into the map leaves the constant terms in the third column.
    // Destination (0, 0) therefore samples about (1607.94, 1473.71), and (511.5, 511.5) lands on
    // the chosen centre.
    return (cv::Mat_<double>(2, 3) << c, -s, kCentreX - (c * h - s * h), s, c,
            kCentreY - (s * h + c * h));
}

void warpAffineOneThread(benchmark::State& state, int interpolation) {
    cv::setNumThreads(1);
    const Gray& src = source();
    // Wraps the shared source without copying; the cast only satisfies the constructor, and the
    // pixels must not be written through this Mat, since other benchmarks read them.
    const cv::Mat in(kSourceSide, kSourceSide, CV_8UC1, const_cast<uint8_t*>(src.data()));
    cv::Mat out(kWindowSide, kWindowSide, CV_8UC1, cv::Scalar(0));
    const cv::Mat m = turnMatrix();
    for (auto _ : state) {
        // WARP_INVERSE_MAP says the matrix already leads from destination to source; without it
        // warpAffine would invert the matrix first and sample elsewhere.
        cv::warpAffine(in, out, m, out.size(), interpolation | cv::WARP_INVERSE_MAP,
                       cv::BORDER_TRANSPARENT);
        benchmark::DoNotOptimize(out.data);
        benchmark::ClobberMemory();
    }
    countPixels(state, int64_t{kWindowSide} * kWindowSide);
}

void BM_OpenCV_WarpAffine_Linear(benchmark::State& state) {
    warpAffineOneThread(state, cv::INTER_LINEAR);
}
BENCHMARK(BM_OpenCV_WarpAffine_Linear)->Unit(benchmark::kMillisecond);

void BM_OpenCV_WarpAffine_Nearest(benchmark::State& state) {
    warpAffineOneThread(state, cv::INTER_NEAREST);
}
BENCHMARK(BM_OpenCV_WarpAffine_Nearest)->Unit(benchmark::kMillisecond);

void BM_OpenCV_CopyTo(benchmark::State& state) {
    const Gray& src = source();
    const cv::Mat in(kSourceSide, kSourceSide, CV_8UC1, const_cast<uint8_t*>(src.data()));
    cv::Mat out(kSourceSide, kSourceSide, CV_8UC1, cv::Scalar(0));
    for (auto _ : state) {
        // The size and type of out already match, so copyTo reuses its buffer and no allocation is
        // timed.
        in.copyTo(out);
        benchmark::DoNotOptimize(out.data);
        benchmark::ClobberMemory();
    }
    countPixels(state, int64_t{kSourceSide} * kSourceSide);
}
BENCHMARK(BM_OpenCV_CopyTo)->Unit(benchmark::kMillisecond);

// Ours and the peer one after the other in every iteration, so that both see
// the same machine load: reports both times and ours / peer.
template <typename Ours, typename Peer>
void againstPeer(benchmark::State& state, Ours&& ours, Peer&& peer) {
    using Clock = std::chrono::steady_clock;
    std::chrono::duration<double> oursTime{0}, peerTime{0};
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        ours();
        // One reading ends our interval and starts the peer's, so the two are measured back to
        // back.
        const Clock::time_point t1 = Clock::now();
        peer();
        const Clock::time_point t2 = Clock::now();
        // Placed after the last clock reading, so it counts towards neither side.
        benchmark::ClobberMemory();
        oursTime += t1 - t0;
        peerTime += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    // Mean milliseconds per call: 1.2 s over 200 iterations gives 6. The benchmark's own time
    // column covers both calls together.
    state.counters["ours_ms"] = oursTime.count() / n * 1e3;
    state.counters["opencv_ms"] = peerTime.count() / n * 1e3;
    // A ratio of total times, not a mean of per-iteration ratios; below 1 ours is faster, as with
    // 6 ms against 8 ms, which gives 0.75.
    state.counters["ratio"] = oursTime.count() / peerTime.count();
}

void BM_Ratio_GetSubGray_vs_WarpAffineLinear(benchmark::State& state) {
    cv::setNumThreads(1);
    const Gray& src = source();
    Gray dst(kWindowSide, kWindowSide, kWindowSide);
    const cv::Mat in(kSourceSide, kSourceSide, CV_8UC1, const_cast<uint8_t*>(src.data()));
    cv::Mat out(kWindowSide, kWindowSide, CV_8UC1, cv::Scalar(0));
    // Built before the timing starts, so the peer is not charged for the trigonometry.
    const cv::Mat m = turnMatrix();
    againstPeer(
        state,
        [&] {
            getSubGray(src.data(), kSourceSide, kSourceSide, kSourceSide, dst.data(), kWindowSide,
                       kWindowSide, kWindowSide, kCentreX, kCentreY, kAngleDeg, false);
        },
        [&] {
            cv::warpAffine(in, out, m, out.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                           cv::BORDER_TRANSPARENT);
        });
}
BENCHMARK(BM_Ratio_GetSubGray_vs_WarpAffineLinear)->Unit(benchmark::kMillisecond);

void BM_Ratio_GetSubGrayNearest_vs_WarpAffineNearest(benchmark::State& state) {
    cv::setNumThreads(1);
    const Gray& src = source();
    Gray dst(kWindowSide, kWindowSide, kWindowSide);
    const cv::Mat in(kSourceSide, kSourceSide, CV_8UC1, const_cast<uint8_t*>(src.data()));
    cv::Mat out(kWindowSide, kWindowSide, CV_8UC1, cv::Scalar(0));
    const cv::Mat m = turnMatrix();
    againstPeer(
        state,
        [&] {
            getSubGrayNearest(src.data(), kSourceSide, kSourceSide, kSourceSide, dst.data(),
                              kWindowSide, kWindowSide, kWindowSide, kCentreX, kCentreY,
                              kAngleDeg);
        },
        [&] {
            cv::warpAffine(in, out, m, out.size(), cv::INTER_NEAREST | cv::WARP_INVERSE_MAP,
                           cv::BORDER_TRANSPARENT);
        });
}
BENCHMARK(BM_Ratio_GetSubGrayNearest_vs_WarpAffineNearest)->Unit(benchmark::kMillisecond);

void BM_Ratio_CopyGray_vs_CopyTo(benchmark::State& state) {
    const Gray& src = source();
    Gray dst(kSourceSide, kSourceSide, kSourceSide);
    const cv::Mat in(kSourceSide, kSourceSide, CV_8UC1, const_cast<uint8_t*>(src.data()));
    cv::Mat out(kSourceSide, kSourceSide, CV_8UC1, cv::Scalar(0));
    againstPeer(
        state,
        [&] {
            copyGray(dst.data(), kSourceSide, kSourceSide, kSourceSide, src.data(), kSourceSide,
                     kSourceSide, kSourceSide);
        },
        [&] { in.copyTo(out); });
}
BENCHMARK(BM_Ratio_CopyGray_vs_CopyTo)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
