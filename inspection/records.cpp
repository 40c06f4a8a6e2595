/*
 * Copies the host's settings into fixed-size objects, adapts them to a measured line width and
 * turns scores into report integers. The entry that lookUp returns, null included, can go straight
 * to withWidthEntry, which works on a copy, so the base settings stay unchanged.
 */
#include "inspection/records.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "base/numeric.h"

namespace tarvik {

int32_t reportScore(float s) {
    const float scaled = s * 100.0f;
    int out = 0;
    if (imaging::truncToInt(scaled, out)) return out;
    // NaN must be caught before the sign test: it compares false with 0 and would otherwise come
    // out as the int32 minimum.
    if (std::isnan(scaled)) return 0;
    return scaled > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
}

InspectParams InspectParams::fromHost(const float* values, int count) {
    InspectParams params;
    if (values == nullptr) return params;
    // A longer host array is cut to kCount; a zero or negative count copies nothing and leaves
    // zeros.
    const int n = count < kCount ? count : kCount;
    for (int k = 0; k < n; ++k) params.values_[k] = values[k];
    return params;
}

InspectLimits InspectLimits::fromHost(const int32_t* values) {
    InspectLimits limits;
    if (values == nullptr) return limits;
    for (int k = 0; k < kCount; ++k) limits.values_[k] = values[k];
    return limits;
}

float widthFactor(const InspectLimits& limits) {
    float tolerance = static_cast<float>(limits[InspectLimit::kWidthTolerancePercent]) / 100.0f;
    if (tolerance < 0.0f) tolerance = 0.0f;
    if (tolerance > 1.0f) tolerance = 1.0f;
    return 1.0f + tolerance;
}

const float* WidthTable::lookUp(float w) const {
    if (entries == nullptr) return nullptr;
    const float* taken = nullptr;
    int best = 99999;
    for (int i = 0; i < count; ++i) {
        const float* e = entries + static_cast<ptrdiff_t>(i) * kEntryFloats;
        // With w = 8, an entry of width 10.5 sets best to 10, so a later 10.2 is passed over
        // although it is narrower; 9.4 would still win.
        if (!(e[0] > w && static_cast<float>(best) > e[0])) continue;
        taken = e;
        // e[0] lies below 99999 here; only a width below the int range
        // cannot be held, and no later entry can be below that anyway.
        if (!imaging::truncToInt(e[0], best)) best = std::numeric_limits<int32_t>::min();
    }
    return taken;
}

float widthEntryValue(const float* entry, InspectParam k) {
    return entry[1 + hostIndex(k)];
}

InspectParams withWidthEntry(const InspectParams& params, const float* entry) {
    InspectParams out = params;
    if (entry == nullptr) return out;
    for (int k = 0; k < WidthTable::kReplacedSettings; ++k) {
        const InspectParam setting = static_cast<InspectParam>(k);
        out[setting] = widthEntryValue(entry, setting);
    }
    return out;
}

}  // namespace tarvik
