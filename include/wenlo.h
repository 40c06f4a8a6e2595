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

#ifdef __cplusplus
}
#endif

#endif /* WENLO_H */
