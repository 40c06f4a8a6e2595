#include "inspection/suspect_search/special_zones.h"

#include <algorithm>
#include <cstring>

#include "imaging/numeric.h"
#include "inspection/records.h"

namespace tarvik {

bool maskSpecialZonesAndFindMaterial(const uint8_t* cad, uint8_t* cadMask, int width, int stride,
                                     int height, int radius) {
    bool found = false;
    for (int y = 0; y < height; ++y) {
        const uint8_t* codes = cad + imaging::pixelOffset(0, y, stride);
        uint8_t* mask = cadMask + imaging::pixelOffset(0, y, stride);
        for (int x = 0; x < width; ++x) {
            if (codes[x] == kCadSpecialZone && mask[x] == 0) {
                const int x0 = std::max(x - radius, 0), x1 = std::min(x + radius, width - 1);
                const int y0 = std::max(y - radius, 0), y1 = std::min(y + radius, height - 1);
                for (int py = y0; py <= y1; ++py)
                    std::memset(cadMask + imaging::pixelOffset(x0, py, stride), 255,
                                static_cast<size_t>(x1 - x0 + 1));
            }
            if (mask[x] == 0 && codes[x] != kCadEmpty) found = true;
        }
    }
    return found;
}

}  // namespace tarvik
