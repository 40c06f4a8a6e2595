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

/* ---- CAD line correction ---- */
/* Recodes, in place, every branched line network of a CAD reference image
 * (line code 170) to 255. cad holds stride x height bytes; sizes below 4 or
 * above 32,767 pixels, or a stride below the width, leave it unchanged. */
TARVIK_API void correctInvalidLines(uint8_t* cad, int width, int stride, int height);

#ifdef __cplusplus
}
#endif

#endif /* TARVIK_H */
