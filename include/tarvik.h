/* Tarvik: PCB flaw inspection, its image toolkit and optional GPU halves.
 *
 * C-compatible interface of libtarvik.so. Images are raw 8-bit gray buffers
 * described by (pointer, width, stride in bytes, height). Every export checks
 * its pointers and sizes and returns without output (or 0) when they are not
 * usable; no failure is reported by other means. */
#ifndef TARVIK_H
#define TARVIK_H

#include <stdbool.h>
#include <stdint.h>

#if defined(__GNUC__)
#define TARVIK_API __attribute__((visibility("default")))
#else
#define TARVIK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Library entry: texts, rotated sub-images, copy ---------------------- */

/* The library's last-error text. No operation writes it: always empty. */
TARVIK_API const char* getLastError(void);

/* Cuts a dstWidth x dstHeight image out of src, centred on (centreX, centreY)
 * and turned by angleDeg degrees, with bilinear sampling. Below 0.001 degrees
 * the crop is straight (copied when its corner lies within 0.2 pixel of whole
 * pixels). Destination pixels whose source lies outside keep their content.
 * With useGpu the GPU is set up once per process; when it is usable, rotated
 * crops run there about the centre truncated to whole pixels, and outside
 * pixels become 0. */
TARVIK_API void getSubGray(const uint8_t* src, int srcWidth, int srcStride, int srcHeight, uint8_t* dst, int dstWidth, int dstStride, int dstHeight, float centreX, float centreY, float angleDeg, bool useGpu);

/* The same with nearest-neighbour sampling, on the CPU; dst is cleared first,
 * so pixels whose source lies outside come back 0. */
TARVIK_API void getSubGrayNearest(const uint8_t* src, int srcWidth, int srcStride, int srcHeight, uint8_t* dst, int dstWidth, int dstStride, int dstHeight, float centreX, float centreY, float angleDeg);

/* Copies the top-left min(width) x min(height) pixels of src to the top-left
 * of dst; the rest of dst is unchanged. */
TARVIK_API void copyGray(uint8_t* dst, int dstWidth, int dstStride, int dstHeight, const uint8_t* src, int srcWidth, int srcStride, int srcHeight);

/* The library's build date and time, "Mmm dd yyyy hh:mm:ss" (20 characters);
 * the same pointer on every call. */
TARVIK_API const char* getBuildTime(void);

/* ---- end of library entry ------------------------------------------------ */

#ifdef __cplusplus
}
#endif

#endif /* TARVIK_H */
