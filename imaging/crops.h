// Block copies between raw image buffers: gray and colour crops, a gray
// paste, row unpadding and power-of-two zoom by pixel replication.
//
// Windows may hang over any edge of the image they are cut from or pasted
// into; the part outside is skipped. None of these allocate or keep state.
// Invalid arguments (a size below 1, a null pointer, a stride shorter than
// its row) make them return without writing. Source and destination must not
// overlap.
#pragma once

#include <cstdint>

namespace imaging {

// Copies the dstWidth x dstHeight window of src whose top-left corner is
// (x, y) into dst. Destination pixels whose source lies outside src keep
// their content.
void cropGray(const uint8_t* src, int srcWidth, int srcStride, int srcHeight, uint8_t* dst,
              int dstWidth, int dstStride, int dstHeight, int x, int y);

// Copies all of src into dst with src's top-left corner at (x, y) of dst;
// the rest of dst keeps its content.
void pasteGray(uint8_t* dst, int dstWidth, int dstStride, int dstHeight, const uint8_t* src,
               int srcWidth, int srcStride, int srcHeight, int x, int y);

// Clears dstStride x dstHeight bytes of dst, then copies the window of the
// 24-bit image src at pixel (x, y) into it. Strides are in bytes.
void cropDIB(const uint8_t* src, int srcWidth, int srcStride, int srcHeight, uint8_t* dst,
             int dstWidth, int dstStride, int dstHeight, int x, int y);

// Packs a gray image whose rows are srcStride bytes apart into a buffer of
// width x height bytes.
void unpadRowsGray(const uint8_t* src, uint8_t* dst, int width, int height, int srcStride);

// Enlarges src by 2^n with pixel replication into dst, which is cleared
// first; the part of dst beyond the enlarged image stays 0. Shifts outside
// 1..30 leave dst untouched.
void zoomGrayPow2(uint8_t* dst, int dstWidth, int dstStride, int dstHeight, const uint8_t* src,
                  int srcWidth, int srcStride, int srcHeight, int n);

}  // namespace imaging
