#include "inspection/suspect_search/tile_corrections.h"

#include <cmath>

#include "base/numeric.h"

namespace tarvik {

namespace {

constexpr int kTiles = 5;
constexpr int kTileMarginX = 15;
constexpr int kFewestMaterialPixels = 100;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Clips [x, x + w) to [0, limit) the way the tile search does: the left
// edge first, then the width.
void clipSpan(int& x, int& w, int limit) {
    // A span of 130 starting at -15 loses the 15 outside columns and becomes [0, 115).
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (x + w > limit) w = limit - x;
}

int countNonZero(const uint8_t* img, int stride, const Rect& r) {
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y) {
        const uint8_t* p = img + imaging::pixelOffset(r.x, y, stride);
        for (int x = 0; x < r.w; ++x) n += p[x] != 0;
    }
    return n;
}

}  // namespace

void findTileCorrections(const SuspectSearch& search, const BlurredImages& blurred,
                         const Registration& at, TileOffsetGrid* grid) {
    const SuspectSearchCall& c = search.call;
    const int vMargin = search.settings.verticalMargin;
    // The division drops up to four columns or rows; the side margin still covers the columns. At
    // width 503 tiles are 100 wide, and the last one, 385 to 515, is clipped to end at 503.
    const int tileW = c.imgWidth / kTiles, tileH = c.imgHeight / kTiles;
    *grid = TileOffsetGrid{};
    for (int ty = 0; ty < kTiles; ++ty)
        for (int tx = 0; tx < kTiles; ++tx) {
            Rect t{tx * tileW - kTileMarginX, ty * tileH - vMargin, tileW + 2 * kTileMarginX,
                   tileH + 2 * vMargin};
            clipSpan(t.x, t.w, c.imgWidth);
            clipSpan(t.y, t.h, c.imgHeight);
            if (countNonZero(blurred.image, c.imgWidth, t) < kFewestMaterialPixels) continue;

            // The CAD window around the tile's registered place.
            int64_t X0 = int64_t(at.origin[0]) - kTileMarginX + t.x;
            int64_t Y0 = int64_t(at.origin[1]) + t.y - vMargin;
            if (X0 < 0) X0 = 0;
            if (Y0 < 0) Y0 = 0;
            int64_t W = t.w + 2 * kTileMarginX, H = t.h + 2 * vMargin;
            if (X0 + W > c.cadWidth) W = c.cadWidth - X0;
            if (Y0 + H > c.cadHeight) H = c.cadHeight - Y0;
            if (W < 1 || H < 1) continue;  // no CAD under the tile
            const uint8_t* tpl = blurred.image + imaging::pixelOffset(t.x, t.y, c.imgWidth);
            const CubedDifferenceScorer cubed(blurred.cadColumns, blurred.maskColumns, tpl, t.w,
                                              c.imgWidth, t.h);

            float best = 0, low = 999;
            int tdx = 0, tdy = 0;
            struct Pass {
                int rangeX, rangeY, step;
            };
            // The fine pass searches around the coarse result: a coarse +6 and a fine +1 give 7.
            // Because best carries over, the fine pass moves the tile only for a higher score.
            for (const Pass pass : {Pass{kTileMarginX, vMargin, 3}, Pass{2, 2, 1}}) {
                int bx = 0, by = 0;
                for (int ox = -pass.rangeX; ox <= pass.rangeX; ox += pass.step)
                    for (int oy = -pass.rangeY; oy <= pass.rangeY; oy += pass.step) {
                        bool few = false;
                        const double s =
                            cubed.score(int(X0), int(Y0), int(W), int(H), int(W / 2) + tdx + ox,
                                        int(H / 2) + tdy + oy, &few);
                        if (few) continue;
                        if (s > best) {
                            best = static_cast<float>(s);
                            bx = ox;
                            by = oy;
                        }
                        if (s > 1e-5 && s < low) low = static_cast<float>(s);
                    }
                tdx += bx;
                tdy += by;
            }
            // Equal scores everywhere, or a single usable one, leave low equal to best and say
            // nothing about position, so a high score alone is not enough.
            if (std::fabs(low - best) > 1e-6 && best > 0.9)
                grid->tiles[tx + kTiles * ty] = {tdx, tdy};
        }
}

}  // namespace tarvik
