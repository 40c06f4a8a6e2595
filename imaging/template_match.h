// Similarity scores between a gray template and the part of a gray image
// under it, for aligning windows and confirming shapes.
//
// Both scores sample every step-th template row and column (step raised to
// at least 1) and honour an optional mask of the template's size and stride
// (a sample whose mask byte is 0 is left out). They offer two measures:
//   - correlation (useMsd false): |zero-mean normalised cross-correlation|,
//     0..1, where deviations between -1 and 1 count as 1;
//   - squared difference (useMsd true): (1 - MSD / 65025)^5, 1 at a perfect
//     match, below 0 where the differences exceed the gray range.
// Template samples outside the image are penalised, or ignored when
// skipOutside is set; the two functions differ in how (see each).
//
// Both return exactly 1.0 when no template sample falls inside the image,
// including for an image or template with a size below 1. A null pointer or
// a stride shorter than its row gives 0.
#pragma once

#include <cstdint>
#include <vector>

namespace imaging {

// The template unrotated with its top-left corner at (centreX - tplWidth / 2,
// centreY - tplHeight / 2); sample (i, j) faces image pixel (x0 + i, y0 + j).
// Means are taken over the inside samples. An outside sample adds 65025 to
// the image energy only (correlation) or a difference of 255 (squared
// difference); a whole row outside counts tplWidth / step such samples.
float matchTemplateScore(const uint8_t* img, int width, int stride, int height, const uint8_t* tpl,
                         int tplWidth, int tplStride, int tplHeight, int centreX, int centreY,
                         int step, const uint8_t* mask, bool skipOutside, bool useMsd);

// matchTemplateScore of one template over one image at many placements. At
// a step above 1 the template's and the mask's samples and the image's pixels
// (grouped by their column and row modulo the step) are packed once, when the
// object is made, and every placement reads them from there; its score is
// the same as matchTemplateScore's to the bit. The object keeps the three
// pointers: the buffers must stay unchanged while it scores.
class TemplatePlacements {
public:
    TemplatePlacements(const uint8_t* img, int width, int stride, int height, const uint8_t* tpl,
                       int tplWidth, int tplStride, int tplHeight, int step, const uint8_t* mask);

    float score(int centreX, int centreY, bool skipOutside, bool useMsd) const;

private:
    const uint8_t* img_;
    int width_, stride_, height_;
    const uint8_t* tpl_;
    int tplWidth_, tplStride_, tplHeight_, step_;
    const uint8_t* mask_;
    bool avx2_;
    bool packed_ = false;
    // Sample columns and rows of the template. storage_ holds the template's
    // samples, the mask's (when there is one), then the image's planes, one
    // per remainder (px, py) of column and row modulo the step.
    int64_t tplCols_ = 0, tplRows_ = 0;
    std::vector<uint8_t> storage_;

    int64_t planeCols(int64_t px) const;
    int64_t planeRows(int64_t py) const;
    int64_t planeOffset(int64_t px, int64_t py) const;  // in storage_
};

// The template rotated by angleDeg about its centre, placed at the sub-pixel
// point (centreX, centreY) and read bilinearly (a sample is inside when its
// 2x2 cell is). Means are truncated to integers. An outside sample counts as
// a deviation of 255 against 1 (correlation) or a squared difference of 65025
// (squared difference); with skipOutside it counts as a perfect sample.
float matchTemplateScoreRotated(const uint8_t* img, int width, int stride, int height,
                                const uint8_t* tpl, int tplWidth, int tplStride, int tplHeight,
                                float centreX, float centreY, int step, const uint8_t* mask,
                                float angleDeg, bool skipOutside, bool useMsd);

}  // namespace imaging
