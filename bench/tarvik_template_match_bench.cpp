// Template scores of a 120x120 window beside cv::matchTemplate, single-threaded.
//
// The image is the window with a 12-pixel margin (144x144); the template is
// 120x120, so there are 25 x 25 placements, all inside. cv::matchTemplate
// computes all of them in one call; matchTemplateScore is called once per
// placement, sampling every pixel (step 1) as OpenCV does, or every third
// (step 3) as the inspection's window alignment does. The inspection's own
// call pattern (169 centres 2 pixels apart over a 120x120 window, step 3,
// a mask, outside samples skipped) is measured as well, per placement and
// from one packing per window.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "imaging/box_blur.h"
#include "imaging/template_match.h"

#if TARVIK_BENCH_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kWindow = 120, kMargin = 12, kImage = kWindow + 2 * kMargin;

struct Windows {
    std::vector<uint8_t> image = std::vector<uint8_t>(size_t(kImage) * kImage);
    std::vector<uint8_t> tpl = std::vector<uint8_t>(size_t(kWindow) * kWindow);
    std::vector<uint8_t> mask = std::vector<uint8_t>(size_t(kWindow) * kWindow);

    Windows() {
        std::mt19937 rng(17);
        for (auto& p : image) p = uint8_t(rng());
        imaging::boxBlurGray(image.data(), kImage, kImage, kImage, 2);
        // The template is the image's centre, slightly off in places.
        for (int y = 0; y < kWindow; ++y)
            for (int x = 0; x < kWindow; ++x) {
                const int v =
                    image[size_t(y + kMargin + 3) * kImage + x + kMargin - 2] + int(rng() % 9) - 4;
                tpl[size_t(y) * kWindow + x] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
                mask[size_t(y) * kWindow + x] = uint8_t(rng() % 5 == 0 ? 0 : 200);
            }
    }
};

const Windows& windows() {
    static const Windows w;
    return w;
}

// Arguments: step, squared difference (1) or correlation (0).
void BM_matchTemplateScore(benchmark::State& state) {
    const Windows& w = windows();
    const int step = int(state.range(0));
    const bool msd = state.range(1) != 0;
    for (auto _ : state) {
        float best = 0.0f;
        for (int dy = -kMargin; dy <= kMargin; ++dy)
            for (int dx = -kMargin; dx <= kMargin; ++dx) {
                const float s = imaging::matchTemplateScore(
                    w.image.data(), kImage, kImage, kImage, w.tpl.data(), kWindow, kWindow, kWindow,
                    kImage / 2 + dx, kImage / 2 + dy, step, nullptr, false, msd);
                best = s > best ? s : best;
            }
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * (2 * kMargin + 1) * (2 * kMargin + 1));
}
BENCHMARK(BM_matchTemplateScore)->Args({1, 1})->Args({1, 0})->Args({3, 1})->Args({3, 0});

// The window alignment of the inspection: the blurred image window against the
// blurred CAD window, masked, at 13 x 13 centres.
void BM_matchTemplateScoreWindowAlignment(benchmark::State& state) {
    const Windows& w = windows();
    const uint8_t* window = w.image.data() + size_t(kMargin) * kImage + kMargin;
    for (auto _ : state) {
        float best = 0.0f;
        for (int cx = 72; cx >= 48; cx -= 2)
            for (int cy = 72; cy >= 48; cy -= 2) {
                const float s = imaging::matchTemplateScore(window, kWindow, kImage, kWindow,
                                                            w.tpl.data(), kWindow, kWindow, kWindow,
                                                            cx, cy, 3, w.mask.data(), true, true);
                best = s > best ? s : best;
            }
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 13 * 13);
}
BENCHMARK(BM_matchTemplateScoreWindowAlignment);

// The same centres scored from one packing per window.
void BM_TemplatePlacementsWindowAlignment(benchmark::State& state) {
    const Windows& w = windows();
    const uint8_t* window = w.image.data() + size_t(kMargin) * kImage + kMargin;
    for (auto _ : state) {
        const imaging::TemplatePlacements placements(window, kWindow, kImage, kWindow,
                                                     w.tpl.data(), kWindow, kWindow, kWindow, 3,
                                                     w.mask.data());
        float best = 0.0f;
        for (int cx = 72; cx >= 48; cx -= 2)
            for (int cy = 72; cy >= 48; cy -= 2) {
                const float s = placements.score(cx, cy, true, true);
                best = s > best ? s : best;
            }
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 13 * 13);
}
BENCHMARK(BM_TemplatePlacementsWindowAlignment);

#if TARVIK_BENCH_HAVE_OPENCV

struct SingleThreadedOpenCV {
    SingleThreadedOpenCV() { cv::setNumThreads(1); }
};
const SingleThreadedOpenCV singleThreaded;

// Argument: the OpenCV method.
void BM_cvMatchTemplate(benchmark::State& state) {
    const Windows& w = windows();
    const cv::Mat image(kImage, kImage, CV_8U, const_cast<uint8_t*>(w.image.data()));
    const cv::Mat tpl(kWindow, kWindow, CV_8U, const_cast<uint8_t*>(w.tpl.data()));
    cv::Mat result;
    const int method = int(state.range(0));
    for (auto _ : state) {
        cv::matchTemplate(image, tpl, result, method);
        benchmark::DoNotOptimize(result.data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * (2 * kMargin + 1) * (2 * kMargin + 1));
}
BENCHMARK(BM_cvMatchTemplate)->Arg(cv::TM_SQDIFF)->Arg(cv::TM_CCOEFF_NORMED);

#endif

}  // namespace
