#include "inspection/suspect_search/patch_agreement.h"

#include "imaging/numeric.h"

namespace tarvik {

// Rows 0 and 14 hold columns 3..11, rows 1 and 13 columns 2..12, rows 2 and
// 12 columns 1..13, the nine rows between all 15.
const uint8_t discMask15[kPatchSide][kPatchSide] = {
    {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0}, {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0},
    {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0},
    {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0},
};

namespace {

bool patchRowsInside(int y, int height) {
    return y >= 0 && int64_t(y) + kPatchSide < height;
}

}  // namespace

float measurePatchAgreement(const uint8_t* a, int strideA, int heightA, int xa, int ya,
                            const uint8_t* b, int strideB, int heightB, int xb, int yb) {
    if (!patchRowsInside(ya, heightA) || !patchRowsInside(yb, heightB)) return 1.0f;
    int total = 0, equal = 0;
    for (int i = 0; i < kPatchSide; ++i) {
        const uint8_t* pa = a + imaging::pixelOffset(xa, ya + i, strideA);
        const uint8_t* pb = b + imaging::pixelOffset(xb, yb + i, strideB);
        for (int j = 0; j < kPatchSide; ++j) {
            if (!discMask15[i][j]) continue;
            ++total;
            equal += pa[j] == pb[j];
        }
    }
    return static_cast<float>(equal) / static_cast<float>(total);
}

bool isPatchEmpty15(const uint8_t* img, int stride, int height, int x, int y) {
    if (!patchRowsInside(y, height)) return false;
    for (int i = 0; i < kPatchSide; ++i) {
        const uint8_t* p = img + imaging::pixelOffset(x, y + i, stride);
        for (int j = 0; j < kPatchSide; ++j)
            if (p[j] != 0) return false;
    }
    return true;
}

}  // namespace tarvik
