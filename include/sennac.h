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

/* Copies size bytes from src to dst (which must not overlap) on a pooled
 * worker thread and waits for it at most timeoutMs (in 10-ms ticks, at least
 * one). A worker that misses the limit is terminated and the copy is tried
 * again on another, up to attempts times (at least once). Returns true when
 * one attempt completed the copy in time; after false dst may hold part of
 * the copy. A worker looks for its job every 50 ms, so a limit that leaves
 * it less than that can time out although the worker is healthy. This holds
 * for a size of 0 too: it copies nothing and succeeds only when the limit
 * leaves the worker its 50-ms poll (60 ms or more, say; with 20 ms it fails
 * about half the time). With a size above 0, null or overlapping buffers
 * return false at once. */
SENNAC_API bool Sennaccpy(void* dst, const void* src, uint32_t size, int attempts, int timeoutMs);

/* Stops the worker threads and waits 800 ms for the idle ones to end. From
 * then on, in this process, every Sennaccpy times out and returns false. */
SENNAC_API void destroySennacEnv(void);

#ifdef __cplusplus
}
#endif

#endif /* SENNAC_H */
