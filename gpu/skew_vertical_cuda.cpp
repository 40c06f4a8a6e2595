#include "skew_vertical_cuda.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "device_launchers.h"
#include "device_slots.h"
#include "kernels/kernel_thread.h"
#include "kernels/skew_vertical_dib.cuh"
#include "launch_layout.h"

namespace gpu {

namespace {

// Extra source rows uploaded beyond the shift and the band.
constexpr float kBandMargin = 5.0f;

// The source rows a shear of `rows` rows from srcY by `shift` can read:
// `rows` rows from `top`, of which destination row 0 starts at `offset`.
struct SkewSourceBand {
    int top, rows, offset;
};

SkewSourceBand skewSourceBand(int srcHeight, int srcY, int rows, float shift) {
    // A positive shift reads rows above srcY. A start too far above for an
    // int lies above row 0, where the band is cut anyway.
    int64_t top = srcY;
    if (shift > 0.0f) {
        int start;
        top = imaging::truncToInt(static_cast<float>(srcY) - shift, start) ? int64_t{start} - 1
                                                                          : 0;
    }
    top = std::max<int64_t>(top, 0);
    int64_t span;
    const float reach = std::fabs(shift) + static_cast<float>(rows) + kBandMargin;
    if (!imaging::truncToInt64(static_cast<double>(reach), span)) span = srcHeight;
    const int64_t bandRows = std::min<int64_t>(srcHeight - top, span);
    return SkewSourceBand{static_cast<int>(top), static_cast<int>(bandRows),
                          static_cast<int>(srcY - top)};
}

}  // namespace

bool skewVerticalDIBCuda(CudaEnv& env, const uint8_t* src, int width, int srcStride,
                         int srcHeight, int srcY, int rows, float shift, uint8_t* dst,
                         int dstWidth, int dstStride, int dstHeight, int dstY) {
    if (!imaging::isUsableImage(src, width, srcStride, srcHeight, Qel::kDibBytesPerPixel) ||
        !imaging::isUsableImage(dst, dstWidth, dstStride, dstHeight, Qel::kDibBytesPerPixel) ||
        rows < 1 || dstY < 0)
        return false;
    if (srcY >= srcHeight || dstY >= dstHeight) return false;

    const SkewSourceBand band = skewSourceBand(srcHeight, srcY, rows, shift);
    // Rounding of rows beyond 2^24 to float can start the band past the end.
    if (band.rows < 1) return false;
    const int outRows = std::min(dstHeight - dstY, rows);
    const float slope = -shift / static_cast<float>(width);
    const int maxThreads = env.maxThreadsPerBlock();
    if (maxThreads < 1) return false;
    const LaunchLayout layout = launchLayoutFor(maxThreads, dstWidth, outRows);

    const size_t srcBytes = imaging::imageBytes(srcStride, band.rows);
    const size_t dstBytes = imaging::imageBytes(dstStride, outRows);
    const DeviceSlots<2> slots(env, {srcBytes, dstBytes});
    if (!slots.complete()) return false;
    auto* deviceSrc = slots.get<uint8_t>(0);
    auto* deviceDst = slots.get<uint8_t>(1);
    uint8_t* dstBand = dst + imaging::pixelOffset(0, dstY, dstStride);

    // The host's band is written only by the last step, so a failure before
    // it leaves dst as it was.
    CudaSeam& seam = env.seam();
    if (seam.copyToDevice(deviceSrc, src + imaging::pixelOffset(0, band.top, srcStride),
                          srcBytes) != kCudaSuccess)
        return false;
    // Pixels the shear does not reach keep their values.
    if (seam.copyToDevice(deviceDst, dstBand, dstBytes) != kCudaSuccess) return false;
    const Qel::SkewVerticalDIBArgs args{deviceSrc, width,     srcStride, band.rows, band.offset,
                                        deviceDst, dstWidth,  dstStride, outRows,   slope};
    if (seam.launch(pixelKernelLaunch<Qel::SkewVerticalDIBArgs, &Qel::skewVerticalDIBPixel>(
            layout, TARVIK_DEVICE_LAUNCHER(launchSkewVerticalBlockDIB), args)) != kCudaSuccess)
        return false;
    // The download waits for the kernel, so it also reports a failure of
    // the kernel's run.
    return seam.copyToHost(dstBand, deviceDst, dstBytes) == kCudaSuccess;
}

bool skewVerticalDIBCuda(const uint8_t* src, int width, int srcStride, int srcHeight, int srcY,
                         int rows, float shift, uint8_t* dst, int dstWidth, int dstStride,
                         int dstHeight, int dstY) {
    return skewVerticalDIBCuda(*CudaEnv::instance(), src, width, srcStride, srcHeight, srcY, rows,
                               shift, dst, dstWidth, dstStride, dstHeight, dstY);
}

}  // namespace gpu
