/*
 * Cuts a destination-sized window out of a gray source, with bilinear or nearest-neighbour
 * sampling. Both entry points check the two images first, then let the angle choose the route:
 * turned windows go to a sampler with the sine and cosine, straight ones may become a plain crop
 * at a whole-pixel corner. Only the bilinear route still interpolates a straight window, when its
 * corner is too far from whole pixels.
 */
#include "subimage.h"

#include <cmath>

#include "base/numeric.h"
#include "bilinear_sampler.h"
#include "crops.h"
#include "nearest_sampler.h"

namespace imaging {

namespace {

constexpr float kPi = 3.1415925f;
// Below this angle (degrees) a crop is straight.
constexpr double kStraightAngleDeg = 0.001;
// A straight window whose corner is this close to whole pixels is copied.
constexpr double kCopyTolerance = 0.2;

struct Turn {
    float sinA, cosA;
};

Turn turnOf(float angleDeg) {
    const float a = angleDeg / 180.0f * kPi;
    return {std::sin(a), std::cos(a)};
}

// Distance from the first pixel's centre to the window's centre: 5 pixels give 2.0, 4 give 1.5, so
// an even-sized window centred on a whole pixel has its corner at a half.
float halfExtent(int size) { return static_cast<float>(size - 1) * 0.5f; }

}  // namespace

// A NaN angle fails the comparison and counts as straight.
bool isRotatedCrop(float angleDeg) {
    return static_cast<double>(std::fabs(angleDeg)) >= kStraightAngleDeg;
}

void subGrayBilinear(const uint8_t* src, int srcWidth, int srcStride, int srcHeight, uint8_t* dst,
                     int dstWidth, int dstStride, int dstHeight, float centreX, float centreY,
                     float angleDeg) {
    if (!isUsableImage(src, srcWidth, srcStride, srcHeight) ||
        !isUsableImage(dst, dstWidth, dstStride, dstHeight))
        return;
    // Sine 0 and cosine 1 describe the straight window; the rotated branch overwrites both along
    // with the summing order.
    BilinearSampling sampling{src,     srcWidth, srcStride, srcHeight, dst,  dstWidth,
                              dstStride, dstHeight, centreX, centreY,   0.0f, 1.0f,
                              BilinearSumOrder::Straight};
    if (isRotatedCrop(angleDeg)) {
        const Turn turn = turnOf(angleDeg);
        sampling.sinA = turn.sinA;
        sampling.cosA = turn.cosA;
        sampling.order = BilinearSumOrder::Rotated;
        sampleBilinear(sampling);
        return;
    }

    const float cornerX = centreX - halfExtent(dstWidth);
    const float cornerY = centreY - halfExtent(dstHeight);
    int ix0, iy0;
    // The distance is taken from the truncated corner: 10.1 copies from 10, while 10.5 is
    // interpolated. A corner that truncToInt rejects also goes to the sampler.
    if (truncToInt(cornerX, ix0) && truncToInt(cornerY, iy0) &&
        static_cast<double>(std::fabs(cornerX - static_cast<float>(ix0))) < kCopyTolerance &&
        static_cast<double>(std::fabs(cornerY - static_cast<float>(iy0))) < kCopyTolerance) {
        cropGray(src, srcWidth, srcStride, srcHeight, dst, dstWidth, dstStride, dstHeight, ix0,
                 iy0);
        return;
    }
    sampleBilinear(sampling);
}

void subGrayNearest(const uint8_t* src, int srcWidth, int srcStride, int srcHeight, uint8_t* dst,
                    int dstWidth, int dstStride, int dstHeight, float centreX, float centreY,
                    float angleDeg) {
    if (!isUsableImage(src, srcWidth, srcStride, srcHeight) ||
        !isUsableImage(dst, dstWidth, dstStride, dstHeight))
        return;
    if (!isRotatedCrop(angleDeg)) {
        // Adding 0.5 before truncation rounds a non-negative corner to the nearest pixel: centre
        // 10 and width 4 give 8.5, hence column 9.
        const double cornerX =
            static_cast<double>(centreX) - static_cast<double>(dstWidth - 1) * 0.5 + 0.5;
        const double cornerY =
            static_cast<double>(centreY) - static_cast<double>(dstHeight - 1) * 0.5 + 0.5;
        int x0, y0;
        // A corner beyond the int range puts the whole window outside.
        if (truncToInt(cornerX, x0) && truncToInt(cornerY, y0))
            cropGray(src, srcWidth, srcStride, srcHeight, dst, dstWidth, dstStride, dstHeight, x0,
                     y0);
        return;
    }

    const Turn turn = turnOf(angleDeg);
    sampleNearest({src, srcWidth, srcStride, srcHeight, dst, dstWidth, dstStride, dstHeight,
                   centreX, centreY, turn.sinA, turn.cosA});
}

}  // namespace imaging
