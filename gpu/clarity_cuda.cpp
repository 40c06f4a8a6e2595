#include "clarity_cuda.h"

#include "../imaging/numeric.h"
#include "device_launchers.h"
#include "kernels/clarity_count.cuh"
#include "kernels/clean_gray.cuh"
#include "kernels/kernel_thread.h"
#include "kernels/zoom_gray.cuh"
#include "launch_layout.h"

namespace gpu {

namespace {

enum Buffer { kSource, kDownscaled, kCleaned, kSum, kBufferCount };

void freeSlots(CudaEnv& env, const int (&slots)[kBufferCount]) {
    for (int slot : slots) env.freeDevice(slot);
}

}  // namespace

float countClarityCuda(CudaEnv& env, const uint8_t* img, int width, int height, int shift,
                       int radius, int threshold) {
    if (img == nullptr || width < 1 || height < 1 || !Qel::cleanRadiusFits(radius)) return 0.0f;
    const Qel::ClarityWorkSize work = Qel::clarityWorkSize(width, height, shift);
    const int maxThreads = env.maxThreadsPerBlock();
    if (maxThreads < 1) return 0.0f;
    const LaunchLayout layout = launchLayoutFor(maxThreads, work.width, work.height);

    const size_t sourceBytes = imaging::imageBytes(width, height);
    const size_t workBytes = imaging::imageBytes(work.width, work.height);
    const size_t bytes[kBufferCount] = {sourceBytes, workBytes, workBytes,
                                        sizeof(unsigned long long)};
    int slots[kBufferCount] = {-1, -1, -1, -1};
    for (int i = 0; i < kBufferCount; ++i) {
        slots[i] = env.allocDevice(bytes[i]);
        if (slots[i] < 0) {
            freeSlots(env, slots);
            return 0.0f;
        }
    }
    auto* source = static_cast<uint8_t*>(env.devicePtr(slots[kSource]));
    auto* downscaled = static_cast<uint8_t*>(env.devicePtr(slots[kDownscaled]));
    auto* cleaned = static_cast<uint8_t*>(env.devicePtr(slots[kCleaned]));
    auto* sum = static_cast<unsigned long long*>(env.devicePtr(slots[kSum]));

    CudaSeam& seam = env.seam();
    seam.copyToDevice(source, img, sourceBytes);

    KernelLaunch launch;
    launch.grid = layout.grid;
    launch.block = layout.block;

    const Qel::ZoomGrayArgs zoom{source,     width,      width,      height,
                                 downscaled, work.width, work.height};
    launch.runThreadOnHost = &runPixelThreadOnHost<Qel::ZoomGrayArgs, &Qel::zoomGrayPixel>;
    launch.launchOnDevice = TARVIK_DEVICE_LAUNCHER(launchZoomGrayBlock);
    launch.args = &zoom;
    seam.launch(launch);
    seam.deviceSynchronize();

    const Qel::CleanGrayArgs clean{downscaled, cleaned,  work.width,
                                   work.height, radius, threshold};
    launch.runThreadOnHost = &runPixelThreadOnHost<Qel::CleanGrayArgs, &Qel::cleanGrayPixel>;
    launch.launchOnDevice = TARVIK_DEVICE_LAUNCHER(launchCleanGrayBlock);
    launch.args = &clean;
    seam.launch(launch);

    seam.memset(sum, 0, sizeof(unsigned long long));
    const Qel::ClarityCountArgs count{cleaned, sum, work.width, work.height};
    launch.runThreadOnHost =
        &runPixelThreadOnHost<Qel::ClarityCountArgs, &Qel::countClarityPixel>;
    launch.launchOnDevice = TARVIK_DEVICE_LAUNCHER(launchCountClarityBlock);
    launch.args = &count;
    seam.launch(launch);

    unsigned long long total = 0;
    seam.copyToHost(&total, sum, sizeof total);
    freeSlots(env, slots);
    return Qel::clarityMean(static_cast<double>(total), work.width, work.height);
}

float countClarityCuda(const uint8_t* img, int width, int height, int shift, int radius,
                       int threshold) {
    return countClarityCuda(*CudaEnv::instance(), img, width, height, shift, radius, threshold);
}

}  // namespace gpu
