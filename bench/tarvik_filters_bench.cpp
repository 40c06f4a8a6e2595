// Box blur, Gaussian smoothing and the Otsu threshold beside their OpenCV
// counterparts on the same data, single-threaded. The peers do not compute
// the same values (they round, we truncate as the callers expect); the
// comparison is one of speed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "imaging/box_blur.h"
#include "imaging/gaussian_smooth.h"
#include "imaging/otsu_threshold.h"

#if TARVIK_BENCH_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Times three imaging filters on seeded random images and, where OpenCV is built in, its
// counterpart of each. A filter and its peer share a seed (1 for blur, 2 for Gaussian, 3 for Otsu)
// and the same argument list, so both start from identical pixels and their rows pair up. Inputs
// are generated before the timed loop, and throughput is reported as pixels per second.
std::vector<uint8_t> randomBytes(size_t n, unsigned seed) {
    std::vector<uint8_t> v(n);
    std::mt19937 rng(seed);
    for (auto& b : v) b = uint8_t(rng());
    return v;
}

std::vector<uint16_t> randomWords(size_t n, unsigned seed) {
    std::vector<uint16_t> v(n);
    std::mt19937 rng(seed);
    for (auto& w : v) w = uint16_t(rng());
    return v;
}

// Arguments: side length, radius.
void boxBlurArgs(benchmark::internal::Benchmark* b) {
    // Nine side and radius pairs, applied to both blur benchmarks; the widest window, 21 pixels at
    // radius 10, still fits the smallest side.
    for (int side : {120, 240, 2048})
        for (int radius : {1, 3, 10}) b->Args({side, radius});
}

void BM_boxBlurGray(benchmark::State& state) {
    const int side = int(state.range(0)), radius = int(state.range(1));
    const std::vector<uint8_t> source = randomBytes(size_t(side) * side, 1);
    std::vector<uint8_t> img = source;
    for (auto _ : state) {
        // The blur works in place, so each iteration smooths the previous result; the peer writes
        // to a separate image and rereads the same noise.
        imaging::boxBlurGray(img.data(), side, side, side, radius);
        benchmark::DoNotOptimize(img.data());
    }
    // Widening comes first because the product outgrows 32 bits: at side 2048 an iteration counts
    // 4194304 pixels, and 512 iterations reach 2^31.
    state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}
BENCHMARK(BM_boxBlurGray)->Apply(boxBlurArgs);

// Arguments: side length, sigma x 10.
void gaussianArgs(benchmark::internal::Benchmark* b) {
    for (int side : {30, 240, 1024})
        for (int sigma10 : {20, 60}) b->Args({side, sigma10});
}

void BM_gaussianSmoothGray16(benchmark::State& state) {
    const int side = int(state.range(0));
    // Benchmark arguments are integers, so sigma travels times ten: 20 becomes 2.0 and 60 becomes
    // 6.0.
    const float sigma = float(state.range(1)) / 10.0f;
    std::vector<uint16_t> plane = randomWords(size_t(side) * side, 2);
    for (auto _ : state) {
        // The row length is given in bytes, two per sample: 480 for side 240.
        imaging::gaussianSmoothGray16(plane.data(), side, 2 * side, side, sigma);
        benchmark::DoNotOptimize(plane.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}
BENCHMARK(BM_gaussianSmoothGray16)->Apply(gaussianArgs);

void BM_otsuThreshold(benchmark::State& state) {
    const int side = int(state.range(0));
    const std::vector<uint8_t> img = randomBytes(size_t(side) * side, 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(imaging::otsuThreshold(img.data(), side, side, side, nullptr));
    state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}
BENCHMARK(BM_otsuThreshold)->Arg(120)->Arg(240)->Arg(2048);

#if TARVIK_BENCH_HAVE_OPENCV

struct SingleThreadedOpenCV {
    // Runs during static initialisation, before any benchmark starts; the setting holds for the
    // whole process.
    SingleThreadedOpenCV() { cv::setNumThreads(1); }
};
const SingleThreadedOpenCV singleThreaded;

void BM_cvBlur(benchmark::State& state) {
    const int side = int(state.range(0)), radius = int(state.range(1));
    const std::vector<uint8_t> source = randomBytes(size_t(side) * side, 1);
    // The Mat wraps the vector without copying, so the vector must outlive it; the cast is needed
    // for the constructor, and blur only reads the pixels.
    cv::Mat img(side, side, CV_8U, const_cast<uint8_t*>(source.data()));
    cv::Mat out(side, side, CV_8U);
    const cv::Size window(2 * radius + 1, 2 * radius + 1);
    for (auto _ : state) {
        cv::blur(img, out, window, cv::Point(-1, -1), cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}
BENCHMARK(BM_cvBlur)->Apply(boxBlurArgs);

void BM_cvGaussianBlur16(benchmark::State& state) {
    const int side = int(state.range(0));
    const double sigma = double(state.range(1)) / 10.0;
    // Sigma 2.0 gives 6 * 2 + 1 = 13 taps and 6.0 gives 37; the form 2n + 1 keeps the size odd,
    // which GaussianBlur requires.
    const int taps = int(std::ceil(3.0 * sigma) * 2 + 1);  // the same kernel size as ours
    std::vector<uint16_t> plane = randomWords(size_t(side) * side, 2);
    cv::Mat img(side, side, CV_16U, plane.data());
    cv::Mat out(side, side, CV_16U);
    for (auto _ : state) {
        cv::GaussianBlur(img, out, cv::Size(taps, taps), sigma, sigma, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}
BENCHMARK(BM_cvGaussianBlur16)->Apply(gaussianArgs);

void BM_cvThresholdOtsu(benchmark::State& state) {
    const int side = int(state.range(0));
    std::vector<uint8_t> source = randomBytes(size_t(side) * side, 3);
    cv::Mat img(side, side, CV_8U, source.data());
    // Receives the binarised image, which the peer writes besides returning its threshold, so its
    // time covers both.
    cv::Mat out(side, side, CV_8U);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            cv::threshold(img, out, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU));
    state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}
BENCHMARK(BM_cvThresholdOtsu)->Arg(120)->Arg(240)->Arg(2048);

#endif

}  // namespace
