// Vertical shear of a 24-bit colour image (three bytes per pixel, treated
// alike): each column moves up or down in proportion to its distance from the
// left edge, interpolating linearly between two source rows.
#pragma once

#include <cstdint>
#include <optional>

namespace imaging {

// Writes rows srcY .. srcY + rows - 1 of src, sheared, into dst from row dstY
// on (as far as dst reaches). Column x samples source row
// srcY + r - shift * x / width, so its content moves down by shift * x / width
// rows and column 0 stays. Destination pixels whose sample lies outside the
// source (or beyond its width) and the row padding keep their bytes. A
// negative dstY starts at source row srcY - dstY in destination row 0.
// Shears below 0.1 rows are none: the destination band is cleared and the
// source rows copied into it. Invalid arguments (a size below 1, a null
// pointer, a stride shorter than its row) write nothing.
void skewVerticalDIB(const uint8_t* src, int width, int srcStride, int srcHeight, int srcY,
                     int rows, float shift, uint8_t* dst, int dstWidth, int dstStride,
                     int dstHeight, int dstY);

// What skewVerticalDIB does with its arguments: source rows from srcY go
// into `rows` destination rows from dstY (a negative dstY already moved into
// srcY), sheared or, for a shift below 0.1 rows, copied. None when it writes
// nothing.
struct VerticalSkewBand {
    int srcY, dstY, rows;
    bool shears;
};
std::optional<VerticalSkewBand> verticalSkewBand(const uint8_t* src, int width, int srcStride,
                                                 int srcHeight, int srcY, int rows, float shift,
                                                 const uint8_t* dst, int dstWidth, int dstStride,
                                                 int dstHeight, int dstY);

}  // namespace imaging
