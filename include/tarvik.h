/* Tarvik: PCB flaw inspection, its image toolkit and optional GPU halves.
 *
 * C-compatible interface of libtarvik.so. Images are raw 8-bit gray buffers
 * described by (pointer, width, stride in bytes, height). Every export checks
 * its pointers and sizes and returns without output (or 0) when they are not
 * usable; no failure is reported by other means.
 *
 * Buffers: every image buffer must hold stride x height bytes, the padding
 * of its last row included, and the exports may read any of them. The
 * exports that also write row padding say so below: getSubGray on the GPU,
 * getSubGrayNearest, findSuspectedFlaws, skewDIB and ZeroOutboundGray. A
 * window of a larger image (a pointer into it with the larger image's
 * stride) is not such a buffer. Its row padding is its neighbours' pixels,
 * which those exports overwrite; and when the window ends on the larger
 * image's last row (away from its left edge), its stride x height bytes run
 * past the end of the larger buffer, so the exports read beyond it and
 * those that write padding corrupt the heap there. Give such a window its
 * own buffer. */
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
 * pixels become 0. The GPU uploads all stride x height bytes of src and
 * downloads all of dst: dst's row padding becomes 0. */
TARVIK_API void getSubGray(const uint8_t* src, int srcWidth, int srcStride, int srcHeight, uint8_t* dst, int dstWidth, int dstStride, int dstHeight, float centreX, float centreY, float angleDeg, bool useGpu);

/* The same with nearest-neighbour sampling, on the CPU. All stride x height
 * bytes of dst, row padding included, are cleared first, so pixels whose
 * source lies outside come back 0. */
TARVIK_API void getSubGrayNearest(const uint8_t* src, int srcWidth, int srcStride, int srcHeight, uint8_t* dst, int dstWidth, int dstStride, int dstHeight, float centreX, float centreY, float angleDeg);

/* Copies the top-left min(width) x min(height) pixels of src to the top-left
 * of dst; the rest of dst is unchanged. */
TARVIK_API void copyGray(uint8_t* dst, int dstWidth, int dstStride, int dstHeight, const uint8_t* src, int srcWidth, int srcStride, int srcHeight);

/* The library's build date and time, "Mmm dd yyyy hh:mm:ss" (20 characters);
 * the same pointer on every call. */
TARVIK_API const char* getBuildTime(void);

/* ---- end of library entry ------------------------------------------------ */

/* ---- Records of the inspection and the suspected-flaw search -------------
 * Plain arrays of 32-bit fields in the host's byte order, no padding. */

/* One candidate handed to the inspection: the same point in the CAD
 * reference and in the test image. */
typedef struct CandidatePair {
    float cadX;
    float cadY;
    float imgX;
    float imgY;
    float reserved; /* not interpreted; moves with the candidate */
} CandidatePair;

/* One flaw found by the inspection. */
typedef struct FlawReport {
    int32_t code;  /* flaw code, 1 to 99998 */
    int32_t score; /* the flaw's score times 100, truncated */
    int32_t cadX;
    int32_t cadY;
    int32_t imgX;
    int32_t imgY;
    int32_t extra; /* feature class of the candidate; 0 for drilled holes */
} FlawReport;

/* One entry of the drilled-hole list, in the list's own frame. */
typedef struct HoleRecord {
    int32_t kind;
    int32_t x;
    int32_t y;
    int32_t r; /* radius in pixels */
} HoleRecord;

/* One suspected flaw of findSuspectedFlaws. */
typedef struct SuspectRecord {
    int32_t cadX;
    int32_t cadY;
    int32_t imgX;
    int32_t imgY;
    int32_t score;    /* best agreement found x 100, truncated; 0 = no matching edge */
    int32_t reserved; /* always 0 */
} SuspectRecord;

/* Local correction of one tile of the inspected image, in pixels. */
typedef struct TileOffset {
    int32_t dx;
    int32_t dy;
} TileOffset;

/* The corrections of a 5x5 division of the inspected image, row-major by
 * tile row: tiles[k] is tile column k % 5 of tile row k / 5. */
typedef struct TileOffsetGrid {
    TileOffset tiles[25];
} TileOffsetGrid;

/* Registers a binary image of part of the board against the CAD reference
 * and lists suspected flaws into `records` (capacity counted in int32, six per
 * record); returns the number of records written. Changes img, cadMask and
 * imgMask in place: all stride x height bytes of img are rewritten, and its
 * row padding becomes 255 wherever it was not 0; the masks change only
 * within their width. tileOffsets may be null. */
TARVIK_API int findSuspectedFlaws(const uint8_t* cad, uint8_t* cadMask, int cadWidth, int cadStride, int cadHeight, uint8_t* img, uint8_t* imgMask, int imgWidth, int imgStride, int imgHeight, int radius, int margin, float matchThreshold, int32_t* origin, float* score, int mergeDistance, int nearDistance, int vetoHalfSize, bool vetoOn151, SuspectRecord* records, int capacity, TileOffsetGrid* tileOffsets, bool exhaustive, int mode);

/* ---- end of the records and the suspected-flaw search ---- */

/* ---- CAD line correction ---- */
/* Recodes, in place, every branched line network of a CAD reference image
 * (line code 170) to 255. cad holds stride x height bytes; sizes below 4 or
 * above 32,767 pixels, or a stride below the width, leave it unchanged. */
TARVIK_API void correctInvalidLines(uint8_t* cad, int width, int stride, int height);

/* ---- Polygon masks and region clearing ---- */
/* Binarises img through a mask at one third of its size (a 3x3 block becomes
 * 255 when its mean is at least 128, else 0), fills the polygons of set A with
 * 0 and then those of set B with 255, and writes the mask back over the
 * width x height pixels (bytes of a row beyond the width are not touched).
 * A set is a vertex array of int32 (x, y) pairs holding its polygons one
 * after another, their vertex counts, and the number of polygons. Vertices are
 * divided by 3 (truncated) and mapped into the mask by -(tx, ty) / 3, a turn
 * by -angleDeg degrees and a move to the mask's centre. Polygons of fewer than
 * 3 vertices are skipped. An image below 3 or above 98,303 pixels on a side is
 * left unchanged, and so is any image when a count is negative or an array
 * that a count says is read is null. The first two arguments are not read. */
TARVIK_API void getMaskGray(const void* reserved1, const void* reserved2, const int32_t* ptsA, const int32_t* countsA, int nA, const int32_t* ptsB, const int32_t* countsB, int nB, uint8_t* img, int width, int stride, int height, float tx, float ty, float angleDeg);

/* img is a region whose top-left corner is (roiX, roiY) and size roiW x roiH
 * in the frame of a rectW x rectH rectangle centred on (cx, cy) and turned by
 * angleDeg degrees. When the rectangle holds some but not all of the region's
 * four corners, every byte of img's stride x height bytes outside the
 * rectangle, and on its outline, becomes 0; otherwise img is unchanged. Sides
 * above 32,767 pixels, or rectangle corners beyond the int32 range, leave img
 * unchanged. */
TARVIK_API void ZeroOutboundGray(uint8_t* img, int width, int stride, int height, int cx, int cy, int rectW, int rectH, float angleDeg, int roiX, int roiY, int roiW, int roiH);
/* ---- end of polygon masks and region clearing ---- */

/* ---- Inspection ---- */
/* Classifies candidate flaws against the CAD reference and writes one
 * FlawReport per flaw into `reports` (capacity counted in int32, seven per
 * report); returns the number written. Corrects cad in place first, and
 * reorders and shortens the candidate array by removing the candidates near
 * each report (suppressRadius > 0). Then checks the drilled holes when
 * checkHoles is non-zero. params holds paramCount floats (up to 35 read),
 * limits five int32, holeOrigin two; null limits or holeOrigin read as zeros.
 * tileOffsets and widthTable may be null. `reserved` and `reservedValue` are
 * not read. */
TARVIK_API int inspect(uint8_t* cad, const void* reserved, int cadWidth, int cadStride, int cadHeight, const uint8_t* img, int imgWidth, int imgStride, int imgHeight, int originX, int originY, const float* params, int paramCount, CandidatePair* candidates, int candidateCount, int suppressRadius, int32_t reservedValue, FlawReport* reports, int reportCapacity, const TileOffsetGrid* tileOffsets, bool near151Checks, const float* widthTable, int widthTableCount, const int32_t* holeOrigin, const HoleRecord* holes, int holeCount, int checkHoles, const int32_t* limits);
/* ---- end of the inspection ---- */

/* ---- CAD pad correction ---- */

/* Repairs the pad areas of a CAD reference image (stride x height bytes of
 * feature codes) in place: line pixels (170) that run into a pad take the
 * pad's code. Sides of 1 to 32,767 pixels, stride at least width. */
TARVIK_API void correctCAD(uint8_t* cad, int width, int stride, int height);

/* ---- end of the CAD pad correction ---- */

/* ---- GPU warm-up, colour-image shear and circle searches ---- */
/* One circle written by findCircles: 16 bytes. */
typedef struct FoundCircle {
    float x;      /* centre column in image pixels (a vote cell's corner, averaged when merged) */
    float y;      /* centre row */
    float radius; /* in pixels */
    float votes;  /* the circle's vote count */
} FoundCircle;

/* Sets the GPU up once per process and exercises it with a tiny clarity
 * measurement. The call that ran the set-up returns 0.1 (whether the GPU or
 * the CPU did the work); every other call returns 0. */
TARVIK_API float PrebuildCudaEnv(void);

/* Shears a 24-bit colour image (rows stride bytes apart, at least 3 width)
 * vertically in place. shift > 0 moves the left edge up by shift rows and
 * keeps the right edge; shift < 0 keeps the left edge and moves the right
 * edge up by -shift rows. Pixels the shear cannot fill keep their content.
 * Whole rows of stride bytes move, row padding included: with shift > 0
 * each row takes the padding of the row shift below it (the last shift rows
 * keep theirs). With useGpu the GPU is set up once per process and used
 * when it is usable; it uploads and downloads whole rows, and a shear it
 * cannot do (no device memory, a failed launch) runs on the CPU. shift 0 or
 * unusable sizes leave img unchanged. */
TARVIK_API void skewDIB(uint8_t* img, int width, int stride, int height, int shift, bool useGpu);

/* The most memory one circle search of findCircles or test may take for its
 * vote planes, in bytes (512 MiB). */
#define TARVIK_CIRCLE_VOTE_BUDGET_BYTES ((uint64_t)512 * 1024 * 1024)

/* Finds circles of radii rMin..rMax (in steps of 2) with at least minVotes
 * votes by a Hough search, writes up to maxCircles of them to out and
 * returns how many were written. Note the order: the largest radius, rMax,
 * comes before the smallest, rMin; swapped, the search casts no vote.
 * The search votes into one plane of 4 x (width / 2 + 1) x (height / 2 + 1)
 * bytes per radius of the range (with minVotes of at least 1, the range
 * counts only up to the first radius beyond about the image's diagonal). A
 * call whose planes would take more than TARVIK_CIRCLE_VOTE_BUDGET_BYTES
 * returns 0 at once, without allocating anything: radii -100,000..10 on a
 * 160 x 160 image, for example, or radii 10..40 on an image whose planes
 * have more than 8,388,608 cells (a square of more than 5,791 pixels a
 * side). */
TARVIK_API int findCircles(const uint8_t* img, int width, int stride, int height, int rMax, int rMin, int minVotes, FoundCircle* out, int maxCircles);

/* Runs a circle search of radii 10..40 with a falling vote threshold;
 * writes nothing. On an image over the vote budget of findCircles (planes
 * of more than 8,388,608 cells) it returns at once. */
TARVIK_API void test(const uint8_t* img, int width, int stride, int height);
/* ---- end of GPU warm-up, colour-image shear and circle searches ---- */

#ifdef __cplusplus
}
#endif

#endif /* TARVIK_H */
