// Binary masks of gray images at one third of their size, with polygon areas
// forced to black or white.
#pragma once

#include <cstdint>

namespace tarvik {

// Polygons held one after another: polygon i has counts[i] int32 (x, y)
// vertices and starts right after the vertices of polygons 0..i-1.
struct PolygonSet {
    const int32_t* points;
    const int32_t* counts;
    int count;
};

// Binarises img through a mask of (width / 3) x (height / 3) blocks (a block
// is 255 when the mean of its 3x3 pixels is at least 128, else 0), fills the
// polygons of `black` with 0 and then those of `white` with 255, in order, and
// writes the mask back over the width x height pixels of img (the last block
// row and column cover the rows and columns left over by the division).
// Polygon vertices are given at full size in the host's frame: each is divided
// by 3, moved by -(tx, ty) / 3, turned by -angleDeg degrees and moved to the
// mask's centre. Polygons of fewer than 3 vertices, polygons whose box misses
// the mask and polygons with a vertex beyond the int32 range are skipped.
// An image narrower or lower than 3 pixels is left unchanged. Expects counts
// of at least 0, arrays that hold what the counts promise, stride >= width and
// a mask of at most 32,767 blocks on a side. img is only written once every
// scratch buffer has been allocated.
void getMaskGray(const PolygonSet& black, const PolygonSet& white, uint8_t* img, int width,
                 int stride, int height, float tx, float ty, float angleDeg);

}  // namespace tarvik
