#include "inspection/inspect/inspect_settings.h"

namespace tarvik {

namespace {

// The width tolerance / 100 in float, clamped to 0..1: the fraction that
// widthFactor adds to 1, kept apart because 1 + f drops low bits of f.
float widthFactorFractionOf(const InspectLimits& limits) {
    float fraction = static_cast<float>(limits[InspectLimit::kWidthTolerancePercent]) / 100.0f;
    if (fraction < 0.0f) fraction = 0.0f;
    if (fraction > 1.0f) fraction = 1.0f;
    return fraction;
}

}  // namespace

InspectSettings deriveInspectSettings(const InspectCall& call) {
    InspectSettings s;
    s.params = InspectParams::fromHost(call.params, call.paramCount);
    s.limits = InspectLimits::fromHost(call.limits);
    s.widthFactorFraction = widthFactorFractionOf(s.limits);
    if (call.widthTable != nullptr && call.widthTableCount > 0)
        s.widthTable = WidthTable{call.widthTable, call.widthTableCount};
    if (call.holeOrigin != nullptr) {
        s.holeOriginX = call.holeOrigin[0];
        s.holeOriginY = call.holeOrigin[1];
    }
    s.cellWidth = call.imgWidth / 5;
    s.cellHeight = call.imgHeight / 5;
    return s;
}

}  // namespace tarvik
