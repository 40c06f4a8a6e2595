// How far extra and missing material reaches beyond the CAD edges of a
// window pair: the largest extra and missing regions near the centre, and for
// each the outline point farthest from its nearest edge pixel.
#pragma once

#include <cstdint>

namespace tarvik {

// diff: n x n (stride n), 255 where the image has extra material, 128 where it
// misses material; afterwards it holds only the outlines of the regions that
// reach into the central 41x41 square (255 extra, 128 missing). edges: n x n,
// non-zero = CAD edge; cleared more than 3 pixels outside the two regions'
// boxes. Widths are in pixels, 0 with position (-1, -1) when nothing is
// measured; outline pixels within a margin (20 on planes wider than 120, else
// 10) plus the cleared bands of the border are not measured. `stack` is the
// seed-fill stack (one int16 pair per pixel); `edgePoints` holds the edge
// points collected (room for one int32 (x, y) pair per pixel). Allocates
// nothing.
void measureEdgeWidths(int16_t* stack, int32_t* edgePoints, uint8_t* diff, uint8_t* edges, int n,
                       int posExtra[2], float* widthExtra, int posMissing[2], float* widthMissing,
                       int bandX, int bandY);

}  // namespace tarvik
