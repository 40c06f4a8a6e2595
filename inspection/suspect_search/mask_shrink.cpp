/*
 * Uncovers image lines hidden under a too generous ignore mask. shrinkImageMask reduces image and
 * mask to block maps, then alternates between counting free line ends and eroding the mask map.
 * The pixel mask is written once, at the end, so the early returns leave it untouched.
 */
#include "inspection/suspect_search/mask_shrink.h"

#include <algorithm>
#include <vector>

#include "base/numeric.h"

namespace tarvik {

namespace {

constexpr int kBlock = 10;
constexpr int kMaskedBlockPixels = 51;  // more than half of the 100
constexpr int kFewestImageBlocks = 9;
constexpr int kEndsWanted = 3;
constexpr int kMostLayers = 30;
constexpr uint8_t kSet = 255, kLeaving = 128;

// Blocks are 0 or kSet; kLeaving appears in the mask map just while erodeMaskBlocks runs.
struct BlockMaps {
    int width, height;
    std::vector<uint8_t> image, mask;  // width x height each, stride width

    uint8_t& imageAt(int bx, int by) { return image[size_t(by) * width + bx]; }
    uint8_t& maskAt(int bx, int by) { return mask[size_t(by) * width + bx]; }
};

// A single set pixel makes an image block, but a mask block needs 51 masked pixels of its 100.
// Pixels beyond the last full block are not looked at: with a width of 47, columns 40..46 have no
// say.
BlockMaps buildBlockMaps(const uint8_t* img, const uint8_t* imgMask, int stride, int bw, int bh) {
    BlockMaps maps{bw, bh, std::vector<uint8_t>(size_t(bw) * bh),
                   std::vector<uint8_t>(size_t(bw) * bh)};
    // Per column of a block row first (whole rows at a time, which vectorises),
    // then per block: an or and a count come out the same in any order.
    const size_t columns = size_t(bw) * kBlock;
    std::vector<uint8_t> material(columns), masked(columns);  // at most 10 masked
    for (int by = 0; by < bh; ++by) {
        std::fill(material.begin(), material.end(), uint8_t(0));
        std::fill(masked.begin(), masked.end(), uint8_t(0));
        for (int y = by * kBlock; y < (by + 1) * kBlock; ++y) {
            const uint8_t* p = img + imaging::pixelOffset(0, y, stride);
            const uint8_t* m = imgMask + imaging::pixelOffset(0, y, stride);
            for (size_t x = 0; x < columns; ++x) {
                material[x] |= p[x];
                masked[x] = uint8_t(masked[x] + (m[x] != 0));
            }
        }
        for (int bx = 0; bx < bw; ++bx) {
            int any = 0, count = 0;
            for (size_t x = size_t(bx) * kBlock; x < size_t(bx + 1) * kBlock; ++x) {
                any |= material[x];
                count += masked[x];
            }
            if (any != 0) maps.imageAt(bx, by) = kSet;
            if (count >= kMaskedBlockPixels) maps.maskAt(bx, by) = kSet;
        }
    }
    return maps;
}

// One layer off the mask blocks; the outer two block rows and columns stay.
void erodeMaskBlocks(BlockMaps& maps) {
    const int bw = maps.width, bh = maps.height;
    if (bh - 2 <= 2) return;
    for (int by = 2; by <= bh - 3; ++by)
        for (int bx = 2; bx <= bw - 3; ++bx) {
            // Blocks to be removed are first marked kLeaving, which is still non-zero, so their
            // neighbours see them as set. Clearing them at once would let the erosion run on
            // through the map in one call. A 5x5 square of mask blocks well inside thus shrinks to
            // 3x3.
            if (maps.maskAt(bx, by) != kSet) continue;
            if (maps.maskAt(bx, by + 1) == 0 || maps.maskAt(bx - 1, by) == 0 ||
                maps.maskAt(bx + 1, by) == 0 || maps.maskAt(bx, by - 1) == 0)
                maps.maskAt(bx, by) = kLeaving;
        }
    for (uint8_t& b : maps.mask)
        if (b == kLeaving) b = 0;
}

}  // namespace

void countLineEnds(const uint8_t* imgBlocks, const uint8_t* maskBlocks, int width, int height,
                   int* endsH, int* endsV) {
    int maskCount = 0, imageCount = 0;
    auto at = [width](const uint8_t* map, int x, int y) { return map[size_t(y) * width + x]; };
    auto bothEmpty = [&](int x, int y) {
        return at(imgBlocks, x, y) == 0 && at(maskBlocks, x, y) == 0;
    };
    if (height - 1 > 1) {
        for (int y = 1; y <= height - 2; ++y)
            for (int x = 1; x <= width - 2; ++x) {
                // Mask blocks are counted first, so image material under the mask adds neither to
                // imageCount nor to the ends.
                if (at(maskBlocks, x, y) != 0) {
                    ++maskCount;
                    continue;
                }
                if (at(imgBlocks, x, y) == 0) continue;
                ++imageCount;
                if (at(imgBlocks, x, y + 1) != 0 && at(imgBlocks, x - 1, y) != 0 &&
                    at(imgBlocks, x + 1, y) != 0 && at(imgBlocks, x, y - 1) != 0)
                    continue;
                // Both maps must be empty, since a line that runs into the mask may continue
                // beneath it. A block adds at most one end per direction, but may add to both. A
                // free horizontal bar of nine blocks gives 2 to endsH and 9 to endsV, as each of
                // its blocks has an empty row below.
                if (bothEmpty(x + 1, y - 1) && bothEmpty(x + 1, y) && bothEmpty(x + 1, y + 1))
                    ++*endsH;
                else if (bothEmpty(x - 1, y - 1) && bothEmpty(x - 1, y) && bothEmpty(x - 1, y + 1))
                    ++*endsH;
                if (bothEmpty(x - 1, y + 1) && bothEmpty(x, y + 1) && bothEmpty(x + 1, y + 1))
                    ++*endsV;
                else if (bothEmpty(x - 1, y - 1) && bothEmpty(x, y - 1) && bothEmpty(x + 1, y - 1))
                    ++*endsV;
            }
    }
    if (imageCount < kFewestImageBlocks) *endsH = *endsV = kLineEndsUnknown;
    if (maskCount == 0) *endsH = *endsV = kLineEndsUnknown;
}

void shrinkImageMask(const uint8_t* img, uint8_t* imgMask, int width, int stride, int height) {
    const int bw = width / kBlock, bh = height / kBlock;
    // Too small for a block map with inner blocks: countLineEnds cannot tell.
    if (bw < 3 || bh < 3) return;
    BlockMaps maps = buildBlockMaps(img, imgMask, stride, bw, bh);
    for (int layers = 0;;) {
        int endsH = 0, endsV = 0;
        countLineEnds(maps.image.data(), maps.mask.data(), bw, bh, &endsH, &endsV);
        // Also reached when erosion has used up the inner mask blocks, because a mask count of 0
        // makes the ends unknown.
        if (endsH == kLineEndsUnknown && endsV == kLineEndsUnknown) return;
        // Eroding between the count and its test gives the extra layer: if the ends first suffice
        // after two layers, three are applied.
        erodeMaskBlocks(maps);
        if (endsH >= kEndsWanted && endsV >= kEndsWanted) break;
        if (++layers == kMostLayers) return;
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* m = imgMask + imaging::pixelOffset(0, y, stride);
        const int by = std::min(y / kBlock, bh - 1);
        for (int x = 0; x < width; ++x) {
            const int bx = std::min(x / kBlock, bw - 1);
            // Pixels are cleared but not set. A block that never reached 51 masked pixels is 0 as
            // well and loses its few. Leftover columns follow the last block: with a width of 47,
            // column 45 uses block 3.
            if (maps.maskAt(bx, by) == 0) m[x] = 0;
        }
    }
}

}  // namespace tarvik
