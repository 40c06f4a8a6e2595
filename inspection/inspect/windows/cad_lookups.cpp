#include "inspection/inspect/windows/cad_lookups.h"

#include <cstddef>
#include <cstdint>

#include "inspection/records.h"

namespace tarvik {

namespace {

inline uint8_t at(const uint8_t* cad, int64_t stride, int64_t x, int64_t y) {
    return cad[y * stride + x];
}

// The square of half-size h around (x, y), clipped to the image; empty when
// it lies wholly outside. Held in 64 bits, as x and y may lie anywhere.
struct ClippedSquare {
    int64_t x0, x1, y0, y1;
    ClippedSquare(int64_t x, int64_t y, int64_t h, int width, int height)
        : x0(x - h < 0 ? 0 : x - h),
          x1(x + h > width - 1 ? width - 1 : x + h),
          y0(y - h < 0 ? 0 : y - h),
          y1(y + h > height - 1 ? height - 1 : y + h) {}
};

constexpr int kNoClass = -2;  // nothing classified yet in the current square

bool holdsPadBackgroundNear(const uint8_t* cad, int width, int stride, int height, int x, int y) {
    const ClippedSquare s(x, y, 10, width, height);
    for (int64_t row = s.y0; row <= s.y1; ++row)
        for (int64_t col = s.x0; col <= s.x1; ++col)
            if (at(cad, stride, col, row) == kCadPadBackground) return true;
    return false;
}

}  // namespace

int cadClassAt(const uint8_t* cad, int width, int stride, int height, int x, int y,
               bool firstSquareOnly) {
    int cls = kNoClass;
    for (int h = 3; h <= 48 && cls == kNoClass; h *= 2) {
        const ClippedSquare s(x, y, h, width, height);
        for (int64_t row = s.y0; row <= s.y1; ++row) {
            for (int64_t col = s.x0; col <= s.x1; ++col) {
                switch (at(cad, stride, col, row)) {
                    case kCadSpecialZone:
                        return kClassSpecialZone;
                    case kCadEmpty:
                    case kCadBackground:
                    case kCadPadBackground:
                        break;
                    case kCadRectangularPad:
                        cls = kClassRectangularPad;
                        break;
                    case kCadLine:
                        cls = kClassLine;
                        break;
                    case kCadCircularPad:
                        cls = kClassCircularPad;
                        break;
                    default:
                        cls = kClassOther;
                        break;
                }
            }
        }
        if (cls == kNoClass && firstSquareOnly) return kClassUnknown;
    }
    if (cls == kNoClass) cls = kClassOther;
    return holdsPadBackgroundNear(cad, width, stride, height, x, y) ? int(kClassCircularPad) : cls;
}

bool findPixelNear(const uint8_t* cad, int stride, int x, int y) {
    for (int r = 0; r <= 5; ++r) {
        // Each side offers its first set pixel; the last side that has one wins.
        int taken = 0;
        auto side = [&](int64_t x0, int64_t y0, int64_t stepX, int64_t stepY) {
            for (int k = -r; k <= r; ++k) {
                const uint8_t v = at(cad, stride, x0 + stepX * k, y0 + stepY * k);
                if (v != 0) {
                    taken = v;
                    return;
                }
            }
        };
        side(x, int64_t(y) + r, 1, 0);  // bottom row
        side(int64_t(x) + r, y, 0, 1);  // right column
        side(x, int64_t(y) - r, 1, 0);  // top row
        side(int64_t(x) - r, y, 0, 1);  // left column
        if (taken != 0 && taken != kCadBackground && taken != kCadPadBackground &&
            taken != kCadLine)
            return true;
    }
    return false;
}

bool nearestCodeIsPadBackground(const uint8_t* cad, int width, int stride, int height, int x, int y,
                                int n) {
    auto isPadBackground = [](uint8_t v) { return v == kCadPadBackground; };
    for (int64_t r = 1; r <= int64_t(n) - 1; ++r) {
        const int64_t left = x - r, right = x + r, top = y - r, bottom = y + r;
        const bool columnsInside = left >= 0 && right <= width - 1;
        const bool rowsInside = top >= 0 && bottom <= height - 1;
        if (!columnsInside && !rowsInside) break;  // no larger ring fits either
        if (columnsInside) {
            for (int64_t row = top; row <= bottom && row < height; ++row) {
                if (row < 0) continue;
                const uint8_t a = at(cad, stride, right, row), b = at(cad, stride, left, row);
                if (a != 0 || b != 0) return isPadBackground(a) || isPadBackground(b);
            }
        }
        if (rowsInside) {
            for (int64_t col = left; col <= right && col < width; ++col) {
                if (col < 0) continue;
                const uint8_t a = at(cad, stride, col, bottom), b = at(cad, stride, col, top);
                if (a != 0 || b != 0) return isPadBackground(a) || isPadBackground(b);
            }
        }
    }
    return false;
}

}  // namespace tarvik
