// Filling a polygon into a gray image, clipped to the image: the outline is
// drawn into a work plane, each region the outline leaves is flooded once and
// tested once for being inside.
#pragma once

#include <cstdint>

namespace tarvik {

// Values of the work plane.
inline constexpr uint8_t kPolygonUnvisited = 0;
inline constexpr uint8_t kPolygonOutline = 128;
inline constexpr uint8_t kPolygonInside = 200;
inline constexpr uint8_t kPolygonOutside = 64;

// Sets the pixels of target inside the polygon (n int32 (x, y) vertices, the
// last joined to the first) to value. The outline pixels themselves and
// everything outside keep their values. When no edge meets the image, the
// image lies wholly inside the polygon (all stride x height bytes of target
// become value) or wholly outside (nothing changes).
// work and target hold stride x height bytes (work is overwritten), stack has
// room for width x height int16 (x, y) pairs; width and height lie within
// 1..32,767 and stride >= width. Vertices may lie anywhere in the int32 range.
void fillPolygon(int16_t* stack, uint8_t* work, uint8_t* target, int width, int stride, int height,
                 const int32_t* pts, int n, int value);

}  // namespace tarvik
