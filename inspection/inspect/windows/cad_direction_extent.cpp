#include "inspection/inspect/windows/cad_direction_extent.h"

#include "base/numeric.h"

namespace tarvik {

namespace {

bool rowHoldsMaterial(const uint8_t* img, int width, int stride, int height, int64_t y) {
    if (y < 0 || y >= height) return false;
    const uint8_t* row = img + imaging::pixelOffset(0, static_cast<int>(y), stride);
    for (int x = 0; x < width; ++x)
        if (row[x] != 0) return true;
    return false;
}

bool columnHoldsMaterial(const uint8_t* img, int width, int stride, int height, int64_t x) {
    if (x < 0 || x >= width) return false;
    for (int y = 0; y < height; ++y)
        if (img[imaging::pixelOffset(static_cast<int>(x), y, stride)] != 0) return true;
    return false;
}

}  // namespace

CadBorderContacts findCadBorderContacts(const uint8_t* cad, int width, int stride, int height,
                                        int bandX, int bandY) {
    CadBorderContacts c;
    c.left = columnHoldsMaterial(cad, width, stride, height, bandX);
    c.right = columnHoldsMaterial(cad, width, stride, height, int64_t{width} - 1 - bandX);
    c.top = rowHoldsMaterial(cad, width, stride, height, bandY);
    c.bottom = rowHoldsMaterial(cad, width, stride, height, int64_t{height} - 1 - bandY);
    return c;
}

int extentAcrossCad(const CadBorderContacts& contacts, const imaging::RegionBounds& box) {
    const int boxHeight = box.maxY - box.minY + 1;
    const int boxWidth = box.maxX - box.minX + 1;
    if (contacts.left && contacts.right) return boxHeight;
    if (contacts.top && contacts.bottom) return boxWidth;
    if (contacts.left || contacts.right) return boxWidth;
    return boxHeight;
}

}  // namespace tarvik
