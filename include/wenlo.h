/* Wenlo: reads QR codes inside regions of a gray image, and a fast box blur.
 *
 * C-compatible interface of libwenlo.so. No failure leaves an export: invalid
 * arguments give no output and a count of 0. */
#ifndef WENLO_H
#define WENLO_H

#include <stdint.h>

#if defined(__GNUC__)
#define WENLO_API __attribute__((visibility("default")))
#else
#define WENLO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One region of the image in which a code is expected. It may extend past
 * the image or lie partly outside it. */
typedef struct RoiRect {
    int32_t x;      /* left column in the image */
    int32_t y;      /* top row in the image */
    int32_t width;  /* in pixels */
    int32_t height; /* in pixels */
} RoiRect;

/* One code read: its centre in image pixels and the first three integers of
 * its text (num3 is 1 when the text holds only two). */
typedef struct CodeHit {
    float x;
    float y;
    float num1;
    float num2;
    float num3;
} CodeHit;

/* Reads a QR code in each of the roiCount regions of the gray image (stride
 * in bytes) and writes one hit for each region in which a code was read,
 * packed from hits[0]; hits has room for roiCount records. Where a region
 * holds several codes, the one with the smallest num1 * 1000 + num2 is
 * reported. Returns the number of hits written. */
WENLO_API int scanPreciseWithROIs(const uint8_t* image, int width, int stride, int height, const RoiRect* rois, CodeHit* hits, int roiCount);

/* Box mean filter in place: each pixel becomes the mean, rounded down, of
 * the pixels of the (2 * radius + 1) square centred on it that lie inside the
 * image. A radius below 1 leaves the image unchanged. */
WENLO_API void FastBlurGray8(uint8_t* image, int width, int stride, int height, int radius);

#ifdef __cplusplus
}
#endif

#endif /* WENLO_H */
