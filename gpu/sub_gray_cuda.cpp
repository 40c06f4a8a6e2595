#include "sub_gray_cuda.h"

#include <cmath>

#include "base/numeric.h"
#include "device_launchers.h"
#include "device_slots.h"
#include "kernels/kernel_thread.h"
#include "kernels/sub_gray8.cuh"
#include "launch_layout.h"

namespace gpu {

namespace {

// One float step below the float nearest to pi; another value can change the last bits of the sine
// and cosine.
constexpr float kPi = 3.1415925f;
constexpr double kStraightAngleDeg = 0.001;

}  // namespace

void subGrayBilinearCuda(CudaEnv& env, const uint8_t* src, int srcWidth, int srcStride,
                         int srcHeight, uint8_t* dst, int dstWidth, int dstStride, int dstHeight,
                         int centreX, int centreY, float angleDeg) {
    if (srcWidth < 1 || srcHeight < 1 || dstWidth < 1 || dstHeight < 1) return;
    if (src == nullptr || dst == nullptr || srcStride < srcWidth || dstStride < dstWidth) return;

    float sinA = 0.0f, cosA = 1.0f;
    // Smaller angles keep exactly 0 and 1, so an unrotated cut picks up no trigonometric rounding.
    if (static_cast<double>(std::fabs(angleDeg)) >= kStraightAngleDeg) {
        const float a = angleDeg / 180.0f * kPi;
        sinA = sinf(a);
        cosA = cosf(a);
    }
    const int maxThreads = env.maxThreadsPerBlock();
    if (maxThreads < 1) return;
    // With 1024 threads per block the side is 32, so a 100 x 50 output needs a 4 x 2 grid.
    const LaunchLayout layout = launchLayoutFor(maxThreads, dstWidth, dstHeight);

    const size_t srcBytes = imaging::imageBytes(srcStride, srcHeight);
    const size_t dstBytes = imaging::imageBytes(dstStride, dstHeight);
    const DeviceSlots<2> slots(env, {srcBytes, dstBytes});
    // If only the first buffer was had, the destructor of slots still returns it.
    if (!slots.complete()) return;
    auto* deviceSrc = slots.get<uint8_t>(0);
    auto* deviceDst = slots.get<uint8_t>(1);

    CudaSeam& seam = env.seam();
    seam.copyToDevice(deviceSrc, src, srcBytes);
    // New device memory has no defined content and is downloaded whole, so bytes the kernel leaves
    // alone must be set first.
    seam.memset(deviceDst, 0, dstBytes);
    const Qel::SubGray8Args args{deviceSrc, srcWidth, srcStride, srcHeight, deviceDst, dstWidth,
                                 dstStride, dstHeight, centreX, centreY, sinA, cosA};
    seam.launch(pixelKernelLaunch<Qel::SubGray8Args, &Qel::getSubGray8Pixel>(
        layout, TARVIK_DEVICE_LAUNCHER(launchGetSubGray8Block), args));
    seam.copyToHost(dst, deviceDst, dstBytes);
}

void subGrayBilinearCuda(const uint8_t* src, int srcWidth, int srcStride, int srcHeight,
                         uint8_t* dst, int dstWidth, int dstStride, int dstHeight, int centreX,
                         int centreY, float angleDeg) {
    subGrayBilinearCuda(*CudaEnv::instance(), src, srcWidth, srcStride, srcHeight, dst, dstWidth,
                        dstStride, dstHeight, centreX, centreY, angleDeg);
}

}  // namespace gpu
