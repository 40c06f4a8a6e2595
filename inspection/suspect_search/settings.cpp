/*
 * Brings the caller's raw search arguments into their working ranges, replacing out-of-range
 * numbers instead of rejecting them; the thresholds and veto options are not range-checked.
 */
#include "inspection/suspect_search/settings.h"

#include <algorithm>

namespace tarvik {

SuspectSearchSettings deriveSearchSettings(const SuspectSearchCall& call) {
    SuspectSearchSettings s;
    s.radius = std::clamp(call.radius, 1, 10);
    s.margin = std::max(call.margin, 50);
    s.matchThreshold = call.matchThreshold;
    // Subtracted in double and rounded to float once: 0.8 gives about 0.7.
    s.weakThreshold = static_cast<float>(static_cast<double>(call.matchThreshold) - 0.1);
    s.mergeDistance = std::max(call.mergeDistance, 10);
    s.nearDistance = std::max(call.nearDistance, 50);
    s.vetoHalfSize = call.vetoHalfSize;
    s.vetoOnPadBackground = call.vetoOnPadBackground;
    s.exhaustive = call.exhaustive;
    s.verticalMargin = call.mode >= 2 ? 10 : 30;
    return s;
}

}  // namespace tarvik
