// The extent of a piece across the direction of a CAD piece, judged by which
// inner border lines of the window the CAD piece reaches: a piece beside a
// CAD piece that runs from left to right is measured by its height, one
// beside a piece running from top to bottom by its width.
#pragma once

#include <cstdint>

#include "imaging/seed_fill.h"

namespace tarvik {

// Which of the inner border lines (column bandX, column width-1-bandX, row
// bandY, row height-1-bandY) hold a non-zero pixel of the CAD piece. A line
// outside the window holds none.
struct CadBorderContacts {
    bool left = false, right = false, top = false, bottom = false;
};

CadBorderContacts findCadBorderContacts(const uint8_t* cad, int width, int stride, int height,
                                        int bandX, int bandY);

// Height of the box when the CAD piece reaches left and right; else its width
// when the piece reaches top and bottom, or only one side column; else its
// height.
int extentAcrossCad(const CadBorderContacts& contacts, const imaging::RegionBounds& box);

}  // namespace tarvik
