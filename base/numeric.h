// Number conversions shared by host and device code: range-checked
// truncation of floating-point values to integers, saturation of
// interpolated values to a byte, and buffer sizes computed in size_t.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef __CUDACC__
#define TARVIK_HD __host__ __device__
#else
#define TARVIK_HD
#endif

namespace imaging {

// Truncates v toward zero into out when the result fits an int32. NaN,
// infinities and values outside the range report false and leave out alone,
// so a position that cannot be represented is simply treated as outside.
TARVIK_HD inline bool truncToInt(double v, int& out) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return false;
    out = static_cast<int>(v);
    return true;
}

TARVIK_HD inline bool truncToInt(float v, int& out) {
    return truncToInt(static_cast<double>(v), out);
}

// The same for int64 results.
TARVIK_HD inline bool truncToInt64(double v, int64_t& out) {
    if (!(v > -9223372036854775808.0 && v < 9223372036854775808.0)) return false;
    out = static_cast<int64_t>(v);
    return true;
}

// Truncates v toward zero and clamps it to 0..255; NaN gives 0. Interpolation
// can overshoot near borders, and a dark pixel must not wrap round to bright.
TARVIK_HD inline uint8_t saturateToByte(double v) {
    if (v >= 255.0) return 255;
    if (v > 0.0) return static_cast<uint8_t>(static_cast<unsigned>(v));
    return 0;
}

// Truncates v toward zero and clamps it to 0..65535; NaN gives 0. Used for
// smoothed 16-bit planes, whose values can round a hair past the top.
TARVIK_HD inline uint16_t saturateToUint16(double v) {
    if (v >= 65535.0) return 65535;
    if (v > 0.0) return static_cast<uint16_t>(static_cast<unsigned>(v));
    return 0;
}

// Bytes of an image of `rows` rows `stride` bytes apart; both non-negative.
TARVIK_HD inline size_t imageBytes(int stride, int rows) {
    return static_cast<size_t>(stride) * static_cast<size_t>(rows);
}

// A buffer an operation can work on: not null, at least one pixel each way,
// and rows of `bytesPerPixel`-byte pixels that fit their stride.
TARVIK_HD inline bool isUsableImage(const void* pixels, int width, int stride, int height,
                                    int bytesPerPixel = 1) {
    return pixels != nullptr && width >= 1 && height >= 1 &&
           static_cast<int64_t>(stride) >= static_cast<int64_t>(width) * bytesPerPixel;
}

// Offset of pixel (x, y) in a buffer whose rows are `stride` units apart.
TARVIK_HD inline ptrdiff_t pixelOffset(int x, int y, int stride) {
    return static_cast<ptrdiff_t>(y) * stride + x;
}

}  // namespace imaging
