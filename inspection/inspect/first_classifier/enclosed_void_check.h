// Confirmation of an enclosed void in a line on the twice-scale planes of a
// candidate: the largest difference region near the centre that image
// material closes in is measured across the nearest CAD edge and compared
// with the width of the image line in the same direction.
#pragma once

#include <cstdint>

namespace tarvik {

// work: a 240x240 plane (stride 240) used as the region map; its content on
// entry does not matter. Afterwards it holds the marks 0 (equal), 255
// (differing, not examined), 127 (open to image background), 63 (enclosed)
// and 64 (the largest enclosed region). cadZoom and imageZoom: the CAD and
// the image at twice the scale, 240x240, two-level 0/255; every enclosed
// region is set to 255 in imageZoom.
//
// The void's extent across the CAD edge nearest the centre of its box,
// divided by the image line's width along the edge normal through that
// centre, is the ratio. The threshold is `threshold`, or the width-table
// entry's replacement of kEnclosedVoidRatio for the CAD line's width on that
// normal. Returns true and writes *score = ratio when ratio >= threshold;
// otherwise returns false and leaves *score alone. Without a CAD edge pixel
// in the central square (columns and rows 60..180) there is nothing to
// measure across: the enclosed regions are still filled and the void is not
// confirmed.
bool checkEnclosedVoid(uint8_t* work, const uint8_t* cadZoom, uint8_t* imageZoom, float threshold,
                       float* score, const float* widthTable, int widthCount);

}  // namespace tarvik
