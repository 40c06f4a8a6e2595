/*
 * Scores an image on the GPU in one pass of upload, three kernel launches and a small download.
 * Each kernel reads the buffer the previous one filled, so the launches must keep their order. All
 * three share one layout, computed from the downscaled size rather than the source size.
 * DeviceSlots owns the four buffers and returns them on every path out.
 */
#include "clarity_cuda.h"

#include "base/numeric.h"
#include "device_launchers.h"
#include "device_slots.h"
#include "imaging/clarity_steps.h"
#include "kernels/clarity_count.cuh"
#include "kernels/kernel_thread.h"
#include "launch_layout.h"

namespace gpu {

namespace {

// Index into both the byte-size array and the slots, so the order here must match the order of the
// sizes below.
enum Buffer { kSource, kDownscaled, kCleaned, kSum, kBufferCount };

}  // namespace

float countClarityCuda(CudaEnv& env, const uint8_t* img, int width, int height, int shift,
                       int radius, int threshold) {
    if (img == nullptr || width < 1 || height < 1 || !imaging::cleanRadiusFits(radius)) return 0.0f;
    const imaging::ClarityWorkSize work = imaging::clarityWorkSize(width, height, shift);
    const int maxThreads = env.maxThreadsPerBlock();
    // Zero until the environment has been built. The layout divides by the square root of this
    // number, so it must be at least 1.
    if (maxThreads < 1) return 0.0f;
    // With 1024 threads per block and a 100 x 50 work image, blocks are 32 x 32 and the grid is 4
    // x 2. That makes 128 x 64 threads, so the pixel functions also receive coordinates past the
    // image edge.
    const LaunchLayout layout = launchLayoutFor(maxThreads, work.width, work.height);

    const size_t sourceBytes = imaging::imageBytes(width, height);
    const size_t workBytes = imaging::imageBytes(work.width, work.height);
    const size_t bytes[kBufferCount] = {sourceBytes, workBytes, workBytes,
                                        sizeof(unsigned long long)};
    const DeviceSlots<kBufferCount> slots(env, bytes);
    if (!slots.complete()) return 0.0f;
    auto* source = slots.get<uint8_t>(kSource);
    auto* downscaled = slots.get<uint8_t>(kDownscaled);
    auto* cleaned = slots.get<uint8_t>(kCleaned);
    auto* sum = slots.get<unsigned long long>(kSum);

    CudaSeam& seam = env.seam();
    seam.copyToDevice(source, img, sourceBytes);

    const imaging::ZoomGrayArgs zoom{source,     width,      width,      height,
                                 downscaled, work.width, work.height};
    seam.launch(pixelKernelLaunch<imaging::ZoomGrayArgs, &imaging::zoomGrayPixel>(
        layout, TARVIK_DEVICE_LAUNCHER(launchZoomGrayBlock), zoom));
    seam.deviceSynchronize();

    const imaging::CleanGrayArgs clean{downscaled, cleaned,  work.width,
                                   work.height, radius, threshold};
    seam.launch(pixelKernelLaunch<imaging::CleanGrayArgs, &imaging::cleanGrayPixel>(
        layout, TARVIK_DEVICE_LAUNCHER(launchCleanGrayBlock), clean));

    // Newly allocated device memory has no defined content, so the total must be cleared before
    // the counting kernel is launched.
    seam.memset(sum, 0, sizeof(unsigned long long));
    const Qel::ClarityCountArgs count{cleaned, sum, work.width, work.height};
    seam.launch(pixelKernelLaunch<Qel::ClarityCountArgs, &Qel::countClarityPixel>(
        layout, TARVIK_DEVICE_LAUNCHER(launchCountClarityBlock), count));

    unsigned long long total = 0;
    seam.copyToHost(&total, sum, sizeof total);
    return imaging::clarityMean(static_cast<double>(total), work.width, work.height);
}

float countClarityCuda(const uint8_t* img, int width, int height, int shift, int radius,
                       int threshold) {
    return countClarityCuda(*CudaEnv::instance(), img, width, height, shift, radius, threshold);
}

}  // namespace gpu
