/* Sennac: copies a memory block on a pooled worker thread within a time limit,
 * terminating and retrying a worker that does not finish in time.
 *
 * C-compatible interface of libsennac.so. */
#ifndef SENNAC_H
#define SENNAC_H

#include <stdbool.h>
#include <stdint.h>

#if defined(__GNUC__)
#define SENNAC_API __attribute__((visibility("default")))
#else
#define SENNAC_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif /* SENNAC_H */
