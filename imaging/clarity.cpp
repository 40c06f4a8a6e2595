/*
 * Scores sharpness on a reduced private copy, which one pass fills, an optional pass smooths and a
 * last pass measures.
 */
#include "clarity.h"

#include <memory>

#include "base/numeric.h"
#include "clarity_steps.h"

namespace imaging {

float countClarity(const uint8_t* img, int width, int stride, int height, int shift, int radius,
                   int threshold) {
    if (img == nullptr || width < 1 || height < 1 || stride < width || !cleanRadiusFits(radius))
        return 0.0f;
    // With shift 2, a 100 x 20 source gives 25 x 8, as the height of 5 is raised to 8.
    const ClarityWorkSize size = clarityWorkSize(width, height, shift);
    const int w = size.width, h = size.height;
    // Left uninitialised because the zoom loop writes every byte before any is read.
    auto work = std::make_unique_for_overwrite<uint8_t[]>(imageBytes(w, h));

    const ZoomGrayArgs zoom{img, width, stride, height, work.get(), w, h};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) zoomGrayPixel(zoom, x, y);

    if (radius >= 1) {
        // In place: later windows see the cleaned values of earlier pixels.
        const CleanGrayArgs clean{work.get(), work.get(), w, h, radius, threshold};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) cleanGrayPixel(clean, x, y);
    }

    double sum = 0.0;
    for (int y = 2; y <= h - 3; ++y)
        for (int x = 2; x <= w - 3; ++x) sum += clarityTerm(work.get(), w, x, y);
    // Both sides are at least 8, so the mean divides by 16 or more.
    return clarityMean(sum, w, h);
}

}  // namespace imaging
