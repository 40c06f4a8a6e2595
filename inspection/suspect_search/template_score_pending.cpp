/*
 * Scores a template centred on one image position in two passes over every step-th row and column.
 * The first averages both sides over the unmasked samples inside the image; the second compares
 * deviations from those means, as a correlation or, with useMsd, as a mean squared difference.
 */
#include "inspection/suspect_search/template_score_pending.h"

#include <cmath>

namespace tarvik {

float matchTemplateScorePending(const uint8_t* img, int width, int stride, int height,
                                const uint8_t* tpl, int tplWidth, int tplStride, int tplHeight,
                                int centreX, int centreY, int step, const uint8_t* mask,
                                bool skipOutside, bool useMsd) {
    if (step < 1) step = 1;
    const int x0 = centreX - tplWidth / 2, y0 = centreY - tplHeight / 2;
    double sumI = 0, sumT = 0;
    long count = 0;
    for (int j = 0; j < tplHeight; j += step) {
        const int y = y0 + j;
        if (y < 0) continue;
        if (y >= height) break;
        for (int i = 0; i < tplWidth; i += step) {
            const int x = x0 + i;
            if (x < 0) continue;
            if (x >= width) break;
            // The mask shares the template's stride, and here 0 excludes a sample.
            if (mask && mask[j * tplStride + i] == 0) continue;
            sumI += img[y * stride + x];
            sumT += tpl[j * tplStride + i];
            ++count;
        }
    }
    // Without a usable sample the score is 1, even when skipOutside is false.
    if (count == 0) return 1.0f;
    const float meanI = float(sumI / count), meanT = float(sumT / count);
    double cross = 0, eI = 0, eT = 0, msd = 0;
    double n = useMsd ? 1 : 0;
    const int perRow = tplWidth / step;
    for (int j = 0; j < tplHeight; j += step) {
        const int y = y0 + j;
        if (y < 0 || y >= height) {
            if (!skipOutside) {
                eI += 65025.0 * perRow;
                msd += 255.0 * perRow;
                n += perRow;
            }
            continue;
        }
        for (int i = 0; i < tplWidth; i += step) {
            const int x = x0 + i;
            if (x < 0 || x >= width) {
                if (!skipOutside) {
                    // Raises the image energy but not cross, so overhang lowers the correlation.
                    eI += 65025.0;
                    msd += 255.0;
                    n += 1;
                }
                continue;
            }
            if (mask && mask[j * tplStride + i] == 0) continue;
            float dI = float(img[y * stride + x]) - meanI;
            float dT = float(tpl[j * tplStride + i]) - meanT;
            if (useMsd) {
                const float d = dI - dT;
                msd += d * d;
                n += 1;
                continue;
            }
            // Deviations between -1 and 1 become +1, which keeps the energies above zero: two flat
            // patches score 1, not 0.
            if (dI > -1 && dI < 1) dI = 1;
            if (dT > -1 && dT < 1) dT = 1;
            cross += dT * dI;
            eI += dI * dI;
            eT += dT * dT;
        }
    }
    // A mean of 6502.5 gives 0.9 to the fifth power, about 0.59.
    if (useMsd) return float(std::pow(1.0 - (msd / n) / 65025.0, 5));
    const double eps = 1.1920928955078125e-07;
    // The absolute value makes an inverted pattern score as high as a matching one.
    if (eI > eps && eT > eps) return float(std::fabs(cross) / (std::sqrt(eT) * std::sqrt(eI)));
    return 0.0f;
}

}  // namespace tarvik
