// Wenlo beside its peers: the box blur against OpenCV's cv::blur, and one
// region with a clear QR code through the scanner against one direct zxing
// ReadBarcodes call on the same region.
#include <ZXing/ReadBarcode.h>
#include <benchmark/benchmark.h>

#include "support/gray_image.h"
#include "wenlo.h"
#include "wenlo/fixtures/qr_fixture.h"

#if TARVIK_BENCH_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using testing_support::Gray;

constexpr int kBlurWidth = 1920, kBlurHeight = 1080;

void BM_FastBlurGray8(benchmark::State& state) {
    const int radius = static_cast<int>(state.range(0));
    Gray image = testing_support::randomGray(kBlurWidth, kBlurWidth, kBlurHeight, 1);
    for (auto _ : state) {
        FastBlurGray8(image.data(), image.width, image.stride, image.height, radius);
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlurWidth * kBlurHeight);
}
BENCHMARK(BM_FastBlurGray8)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

#if TARVIK_BENCH_HAVE_OPENCV
void BM_OpenCvBlur(benchmark::State& state) {
    cv::setNumThreads(1);
    const int radius = static_cast<int>(state.range(0));
    Gray image = testing_support::randomGray(kBlurWidth, kBlurWidth, kBlurHeight, 1);
    cv::Mat src(kBlurHeight, kBlurWidth, CV_8UC1, image.data(), image.stride);
    cv::Mat dst(kBlurHeight, kBlurWidth, CV_8UC1);
    for (auto _ : state) {
        cv::blur(src, dst, cv::Size(2 * radius + 1, 2 * radius + 1));
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * kBlurWidth * kBlurHeight);
}
BENCHMARK(BM_OpenCvBlur)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);
#endif

// A 640x480 image with one clear code (4 px modules) in a 200x200 region.
struct CodeScene {
    Gray image{640, 640, 480, 255};
    RoiRect roi{220, 140, 200, 200};

    CodeScene() {
        wenlo_fixtures::drawQr(image, wenlo_fixtures::encodeQr("3,14,15"), {320, 240, 4});
    }
};

void BM_ScanPreciseWithROIs(benchmark::State& state) {
    const CodeScene scene;
    CodeHit hit{};
    for (auto _ : state) {
        const int n = scanPreciseWithROIs(scene.image.data(), scene.image.width, scene.image.stride,
                                          scene.image.height, &scene.roi, &hit, 1);
        if (n != 1) state.SkipWithError("code not read");
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_ScanPreciseWithROIs)->Unit(benchmark::kMicrosecond);

// One full-size zxing call on the region: QR codes only, the library's
// defaults otherwise (arg 0), or the scanner's full-size settings (arg 1).
void BM_ZxingReadBarcodes(benchmark::State& state) {
    const CodeScene scene;
    const ZXing::ImageView region(
        scene.image.data() + scene.roi.y * scene.image.stride + scene.roi.x, scene.roi.width,
        scene.roi.height, ZXing::ImageFormat::Lum, scene.image.stride);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    if (state.range(0) == 1) hints.setTryHarder(true).setTryRotate(false).setTryDownscale(false);
    for (auto _ : state) {
        auto results = ZXing::ReadBarcodes(region, hints);
        if (results.size() != 1) state.SkipWithError("code not read");
        benchmark::DoNotOptimize(results);
    }
}
BENCHMARK(BM_ZxingReadBarcodes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
