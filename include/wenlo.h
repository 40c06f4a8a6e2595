/* Wenlo: reads QR codes inside regions of a gray image, and a fast box blur.
 *
 * C-compatible interface of libwenlo.so. No failure leaves an export: invalid
 * arguments give no output and a count of 0.
 *
 * An image is described by (pointer, width, stride in bytes, height): its
 * buffer holds stride x height bytes, height rows of stride bytes each, whose
 * first width bytes are the pixels. */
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
 * its text. The text is read as comma-separated fields, and each field gives
 * the decimal integer it starts with (after white space, with an optional
 * sign; clamped to the int range), or 0 when it starts with none or is
 * empty: "12,7,3" gives 12, 7, 3 and "4,x,6" gives 4, 0, 6. num3 is 1 when
 * the text has exactly two fields. A code whose text has fewer than two
 * fields (a URL, a vCard, any text without a comma) gives no hit at all,
 * however plainly it reads. */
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
 * reported. Returns the number of hits written. The image is only read, and
 * only where the regions cover it.
 *
 * Each region is tried at half size, at full size and then binarised at
 * twelve thresholds, and the first try that reads a code with at least two
 * fields ends it. A region whose only codes have fewer than two fields, like
 * one without any code, runs all fourteen tries and gives no hit.
 *
 * The part of a region lying outside the image reads as white. A region
 * reaching further than 64 pixels beyond the image is cut to the image grown
 * by 64 pixels on each side (64 or 65 on the left and top, where the cut
 * keeps whole pixel pairs) before it is read, since what lies further out
 * could only be white: its cost follows the image, however large the region.
 * Cutting changes only how much white surrounds the image, but it can move a
 * centre found by the half-size try by about a pixel. */
WENLO_API int scanPreciseWithROIs(const uint8_t* image, int width, int stride, int height, const RoiRect* rois, CodeHit* hits, int roiCount);

/* Box mean filter in place: each pixel becomes the mean, rounded down, of
 * the pixels of the (2 * radius + 1) square centred on it that lie inside the
 * image. It reads and rewrites the first width bytes of each of the height
 * rows and leaves the rest of every row untouched. A radius below 1 leaves
 * the image unchanged. */
WENLO_API void FastBlurGray8(uint8_t* image, int width, int stride, int height, int radius);

#ifdef __cplusplus
}
#endif

#endif /* WENLO_H */
