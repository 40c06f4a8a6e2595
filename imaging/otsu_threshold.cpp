/*
 * Picks a gray threshold in two stages: the rows are counted into four partial histograms, which
 * are then summed into one and scanned once for the best split. The scan keeps running totals of
 * the lower class and takes the upper class as the remainder, so the pixels are read a single
 * time.
 */
#include "otsu_threshold.h"

#include <cstring>

#include "base/numeric.h"

namespace imaging {

namespace {

// Four interleaved histograms, so that runs of equal pixels do not wait on
// the same counter; summed at the end.
struct SplitHistogram {
    uint64_t counts[4][256];
};

void countRow(SplitHistogram& h, const uint8_t* row, int width) {
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        // Eight pixels are loaded at once and each byte is counted once, so the machine's byte
        // order changes only which partial table gets it, not the sum.
        uint64_t v;
        std::memcpy(&v, row + x, 8);
        ++h.counts[0][v & 0xFF];
        ++h.counts[1][(v >> 8) & 0xFF];
        ++h.counts[2][(v >> 16) & 0xFF];
        ++h.counts[3][(v >> 24) & 0xFF];
        ++h.counts[0][(v >> 32) & 0xFF];
        ++h.counts[1][(v >> 40) & 0xFF];
        ++h.counts[2][(v >> 48) & 0xFF];
        ++h.counts[3][v >> 56];
    }
    for (; x < width; ++x) ++h.counts[x & 3][row[x]];
}

void countMaskedRow(SplitHistogram& h, const uint8_t* row, const uint8_t* mask, int width) {
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        // Adding the comparison's 0 or 1 avoids a branch on the mask; an unselected pixel adds 0.
        h.counts[0][row[x]] += mask[x] != 0;
        h.counts[1][row[x + 1]] += mask[x + 1] != 0;
        h.counts[2][row[x + 2]] += mask[x + 2] != 0;
        h.counts[3][row[x + 3]] += mask[x + 3] != 0;
    }
    for (; x < width; ++x) h.counts[x & 3][row[x]] += mask[x] != 0;
}

}  // namespace

int otsuThreshold(const uint8_t* img, int width, int stride, int height, const uint8_t* mask) {
    if (img == nullptr || width < 1 || height < 1 || stride < width) return 0;
    SplitHistogram split{};
    for (int y = 0; y < height; ++y) {
        const ptrdiff_t offset = pixelOffset(0, y, stride);
        if (mask == nullptr)
            countRow(split, img + offset, width);
        else
            countMaskedRow(split, img + offset, mask + offset, width);
    }
    uint64_t histogram[256];
    uint64_t n = 0, levelSum = 0;
    for (int v = 0; v < 256; ++v) {
        histogram[v] =
            split.counts[0][v] + split.counts[1][v] + split.counts[2][v] + split.counts[3][v];
        n += histogram[v];
        levelSum += histogram[v] * uint64_t(v);
    }
    if (n == 0) return 0;

    const double total = double(n);
    double best = 0.0;
    int threshold = 0;
    uint64_t w0 = 0, sum0 = 0;
    for (int t = 0; t < 255; ++t) {
        w0 += histogram[t];
        sum0 += histogram[t] * uint64_t(t);
        const uint64_t w1 = n - w0;
        // A split with an empty class has no mean and is never taken.
        if (w0 == 0 || w1 == 0) continue;
        const double m0 = double(sum0) / double(w0);
        const double m1 = double(levelSum - sum0) / double(w1);
        const double score = (double(w0) / total) * (double(w1) / total) * ((m1 - m0) * (m1 - m0));
        // The strict comparison keeps the first of equal scores: with two pixels at 10 and two at
        // 200, every t from 10 to 199 scores 0.5 * 0.5 * 190 * 190 = 9025, and 10 is returned.
        if (score > best) {
            best = score;
            threshold = t;
        }
    }
    return threshold;
}

}  // namespace imaging
