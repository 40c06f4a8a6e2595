/*
 * Turns measured widths and clearances into one verdict. The line's own width is judged first, and
 * a flaw there ends the matter; only then are the clearances on both sides compared. Values of 0
 * stand for "not measured" and keep their test from firing.
 */
#include "inspection/inspect/line_width/decision.h"

#include <cmath>

namespace tarvik {

namespace {

constexpr double kLeastGap = 0.1;

LineWidthVerdict report(int32_t code, float score) {
    return LineWidthVerdict{LineWidthVerdict::Kind::kReport, code, score};
}

// The relative narrowing of one side's clearance, when both were measured
// and the image's is the narrower.
bool narrowedGap(float gapCad, float gapImg, float threshold, float& score) {
    // An unmeasured clearance is 0 and fails here, so a gap missing on either side of the
    // comparison never counts as narrowed.
    if (!(static_cast<double>(gapCad) > kLeastGap && static_cast<double>(gapImg) > kLeastGap))
        return false;
    if (!(gapCad > gapImg)) return false;
    const float r = (gapCad - gapImg) / gapCad;
    if (!(r > threshold)) return false;
    // Written only on a hit, so a side that passes leaves the other side's score standing.
    score = r;
    return true;
}

}  // namespace

LineWidthVerdict judgeLineWidths(const LineWidthMeasurements& m, float factor,
                                 const InspectParams& params, const InspectLimits& limits,
                                 const WidthTable& widthTable) {
    if (!(m.wCad > 0.0f && m.wImg > 0.0f)) return LineWidthVerdict{};

    const InspectParams p = withWidthEntry(params, widthTable.lookUp(m.wCad));
    const float wider = p[InspectParam::kLineWidening];
    const float narrower = p[InspectParam::kLineNarrowing];
    // CAD 10 against image 8 gives 0.2; with a limit of 0.15 that is a flaw at factor 1, but not
    // at factor 1.5, where the bound is 0.225.
    const float ratio = std::fabs(m.wCad - m.wImg) / m.wCad;
    if (m.wCad > m.wImg) {
        // A thin CAD line skips the ratio test altogether; if its image is wide enough, it goes on
        // to the clearances.
        if (m.wCad <= static_cast<float>(limits[InspectLimit::kThinCadWidth])) {
            if (m.wImg <= static_cast<float>(limits[InspectLimit::kThinImageWidth]))
                return report(kFlawLineNarrower, ratio);
        } else if (ratio > factor * narrower) {
            return report(kFlawLineNarrower, ratio);
        }
    } else if (ratio > factor * wider) {
        return report(kFlawLineWider, ratio);
    }

    // Not scaled by factor, which loosens the width limits only.
    const float clearance = p[InspectParam::kClearanceNarrowing];
    bool narrowed = false;
    float score = 0.0f;
    if (narrowedGap(m.gapCadA, m.gapImgA, clearance, score)) narrowed = true;
    if (narrowedGap(m.gapCadB, m.gapImgB, clearance, score)) narrowed = true;
    if (narrowed) return report(kFlawClearanceNarrowed, score);
    return LineWidthVerdict{LineWidthVerdict::Kind::kNoReport, 0, 0.0f};
}

}  // namespace tarvik
