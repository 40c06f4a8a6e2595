// The full-scale and tile scores of the registration (scoreQuadrants and
// scoreCubedDifference) for whole series of positions: both sample every
// fifth row and column, so the CAD side is split once into five planes of
// every fifth column and the template's samples are packed, after which a
// template row's samples lie side by side and are scored 16 at a time.
// Every score equals the one of the single-position function bit for bit:
// the cubes are integers, and their sums stay exact in 64 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarvik {

// Every fifth column of an image in five packed planes: plane p holds
// columns p, p + 5, p + 10, ... of every row. at(x, y) points at the sample
// of column x in row y, and the samples of x + 5, x + 10, ... follow it.
class FifthColumns {
public:
    void build(const uint8_t* img, int width, int stride, int height);
    const uint8_t* at(int x, int y) const {
        return data_.get() + size_t(x % 5) * planeBytes_ + size_t(y) * rowLength_ + x / 5;
    }
    // From a sample to the one below it.
    size_t rowStride() const { return rowLength_; }

private:
    size_t rowLength_ = 0, planeBytes_ = 0;
    std::unique_ptr<uint8_t[]> data_;
};

// The samples of a template at every fifth row and column, rows padded to
// whole groups of 32 with invalid samples.
struct PackedSamples {
    int rows = 0, columns = 0, rowLength = 0;
    std::vector<uint8_t> value;
    std::vector<uint8_t> valid;  // 0xFF where the sample counts

    const uint8_t* valueRow(int i) const { return value.data() + size_t(i) * rowLength; }
    const uint8_t* validRow(int i) const { return valid.data() + size_t(i) * rowLength; }
};

// Packs the tw x th template; a sample counts where mask (its own stride) is
// 0, or everywhere when mask is null.
PackedSamples packSamples(const uint8_t* tpl, int tw, int tstride, int th, const uint8_t* mask,
                          int maskStride);

// scoreQuadrants of one template over one image at many centres.
class QuadrantScorer {
public:
    // img: the image the template slides over (its columns split already),
    // w x h; tpl and its mask as scoreQuadrants takes them.
    QuadrantScorer(const FifthColumns& img, int w, int h, const uint8_t* tpl, const uint8_t* tmask,
                   int tmaskStride, int tw, int tstride, int th);
    double score(int cx, int cy) const;

private:
    const FifthColumns& img_;
    int w_, h_, tw_, th_;
    PackedSamples samples_;
    std::vector<uint8_t> leftValid_, rightValid_;  // valid split at the quadrant column
    int splitRow_;                                 // first sample row of the lower quadrants
    int64_t count_[4];
};

// scoreCubedDifference of one template over a window of an image at many
// centres; the image and its mask are given with their columns split.
class CubedDifferenceScorer {
public:
    CubedDifferenceScorer(const FifthColumns& img, const FifthColumns& mask, const uint8_t* tpl,
                          int tw, int tstride, int th);
    // The window: w x h pixels at (x0, y0) of the image; (cx, cy) in it.
    double score(int x0, int y0, int w, int h, int cx, int cy, bool* fewSamples) const;

private:
    const FifthColumns& img_;
    const FifthColumns& mask_;
    int tw_, th_;
    PackedSamples samples_;
};

}  // namespace tarvik
