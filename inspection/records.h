// The vocabulary the inspection shares with the host and between its stages:
// CAD pixel codes, feature classes, flaw codes, the settings arrays, the
// line-width table and the conversion of scores into report fields. The
// records the host passes (CandidatePair, FlawReport, HoleRecord,
// SuspectRecord, TileOffsetGrid) are the C structs of tarvik.h.
#pragma once

#include <cstdint>

#include "tarvik.h"

namespace tarvik {

// Pixel values of the CAD reference image. Any other non-zero value is
// material of class 0.
enum CadGrayCode : uint8_t {
    kCadEmpty = 0,
    kCadBackground = 150,     // counts as background in two-level windows
    kCadPadBackground = 151,  // background beside pads: turns nearby features into class 3
    kCadSpecialZone = 152,    // never inspected
    kCadDrilledHole = 154,
    kCadRectangularPad = 160,
    kCadLine = 170,
    kCadCircularPad = 180,
    kCadBranchedLine = 255,  // a line network recoded by the line correction
};

// Class of a candidate's feature.
enum FeatureClass : int32_t {
    kClassUnknown = -1,  // nothing classifiable within 3 pixels
    kClassOther = 0,     // no or other material
    kClassRectangularPad = 1,
    kClassLine = 2,
    kClassCircularPad = 3,  // also any class 0..3 near a 151 zone
    kClassAcceptedOther = 4,
    kClassSpecialZone = 5,  // skipped
};

// Values of FlawReport.code.
enum FlawCode : int32_t {
    kFlawEmpty = 1,
    kFlawSplit = 2,
    kFlawEnclosedVoid = 3,
    kFlawHoleInFeature = 4,
    kFlawLineRegionDifference = 5,
    kFlawRoundPadRadiusRelative = 6,
    kFlawRoundPadRadiusAbsolute = 7,
    kFlawRoundPadExtra = 8,
    kFlawRoundPadMissing = 9,
    kFlawRingHoleOffset = 10,
    kFlawRingGap = 11,
    kFlawDrilledHoleMissing = 12,
    kFlawClosedRingExtra = 14,
    kFlawClosedRingMissing = 15,
    kFlawOpenRingExtra = 16,
    kFlawOpenRingMissing = 17,
    kFlawOtherMissing = 18,
    kFlawOtherExtra = 19,
    kFlawToSecondClassifier = 20,  // internal: hands a line to the second classifier
    kFlawClearanceNarrowed = 23,
    kFlawRectPadMissing = 24,
    kFlawRectPadExtra = 25,
    kFlawHoleInRectPad = 26,
    kFlawRectPadWidthRatio = 27,
    kFlawRectPadHalfWidth = 28,
    kFlawRegionDifference = 29,
    kFlawClass4Missing = 180,
    kFlawClass4Extra = 190,
    kFlawZoomedMissingRatio = 200,
    kFlawZoomedMissingWidth = 201,
    kFlawZoomedExtraRatio = 210,
    kFlawZoomedExtraWidth = 211,
    kFlawLineWider = 220,
    kFlawLineNarrower = 221,
    kFlawRingHoleLargerRatio = 1401,
    kFlawRingHoleSmallerRatio = 1402,
    kFlawRingHoleLargerPixels = 1403,
    kFlawRingHoleSmallerPixels = 1404,
    kFlawNone = 99999,  // internal: this and every larger code writes no report
};

// Whether a code is ever written to a FlawReport: 1 to 99998 except the
// internal 20.
constexpr bool isReportedFlawCode(int32_t code) {
    return code >= 1 && code < kFlawNone && code != kFlawToSecondClassifier;
}

// A score as FlawReport.score: s x 100 in single precision, truncated toward
// zero, saturated to the int32 range; NaN gives 0.
int32_t reportScore(float s);

// The entries of the host's float settings by what each one sets, and the
// flaw code each governs. This is the one place that says at which position
// of the host's array a setting stands. Each is a threshold on the measure
// named; "(x f)" marks one multiplied by the width factor, and "pixels" are
// those of the 120x120 windows.
enum class InspectParam : int {
    kZoomedExtraRatio = 0,       // 210 (x f): reach of extra material beside a line over the
                                 //   CAD half-width there, on the twice-scale planes
    kZoomedMissingRatio = 1,     // 200 (x f): the same for missing material
    kZoomedExtraWidth = 2,       // 211 (x f): that reach in pixels; also the score of the
                                 //   first classifier's border test at a line
    kZoomedMissingWidth = 3,     // 201 (x f): the same for missing material; also the score
                                 //   of 201 when nothing in the image matches the CAD piece
    kEnclosedVoidRatio = 4,      // 3: a void's extent across a line over the line's width;
                                 //   1.0 or more reports it without its confirmation on the
                                 //   twice-scale planes
    kLineWidening = 5,           // 220 (x f): relative widening of a line
    kLineNarrowing = 6,          // 221 (x f): relative narrowing of a line
    kClearanceNarrowing = 7,     // 23: relative narrowing of the clearance to the next
                                 //   conductor; above 0.01 the clearance check runs
    kLineRegionDifference = 8,   // 5: region difference at a line; at least the score of an
                                 //   unmeasurable one
    kUnreadParam = 9,            // not read
    kRoundPadExtra = 10,         // 8: outward deviation of a circular pad's outline, extra
                                 //   width at a circular pad; also its border-test score
    kRoundPadMissing = 11,       // 9: inward deviation, missing width at a circular pad; also
                                 //   the score of 9 when nothing in the image matches
    kRoundPadRadiusPixels = 12,  // 7: radius difference of a circular pad in pixels
    kRoundPadRadiusRatio = 13,   // 6: radius difference of a circular pad over its radius
    kOtherExtra = 14,            // 19: extra width at a class-0 feature
    kOtherMissing = 15,          // 18: missing width at a class-0 feature; also the score of
                                 //   18 when nothing in the image matches
    kHoleInFeature = 16,         // 4: size in pixels of a hole inside another feature
    kRingHoleOffset = 17,        // 10: offset in pixels of a ring's hole centre from the CAD's
    kRingGapDegrees = 18,        // 11: gap angle of a ring
    kClosedRingExtra = 19,       // 14: extra material at the hole or outer edge of a ring
                                 //   whose skeleton has no end point
    kClosedRingMissing = 20,     // 15: missing material there
    kOpenRingExtra = 21,         // 16: extra material at the hole or outer edge of a ring
                                 //   whose skeleton has one end point
    kOpenRingMissing = 22,       // 17: missing material there
    kRegionDifference = 23,      // 29: region difference at features other than lines; at
                                 //   least the score of an unmeasurable one
    kRectPadExtra = 24,          // 25: extra width at a rectangular pad; also its border-test
                                 //   score
    kRectPadMissing = 25,        // 24: missing width at a rectangular pad; also the score of
                                 //   24 when nothing in the image matches
    kHoleInRectPad = 26,         // 26: size in pixels of a hole inside a rectangular pad
    kRectPadHalfWidth = 27,      // 28: half-width difference of a rectangular pad in pixels
    kRectPadWidthRatio = 28,     // 27: that difference over the pad's half-width
    kRingHoleLargerRatio = 29,   // 1401: a listed ring hole larger than in the CAD, relative;
                                 //   any of the four ring-hole settings set runs that check
    kRingHoleSmallerRatio = 30,  // 1402: smaller, relative
    kRingHoleLargerPixels = 31,  // 1403: larger, in pixels
    kRingHoleSmallerPixels = 32, // 1404: smaller, in pixels
    kClass4Extra = 33,           // 190: extra width at a class-4 feature
    kClass4Missing = 34,         // 180: missing width at a class-4 feature
};

// The entries of the host's integer limits by what each one sets; the one
// place that says at which position of the host's block a limit stands.
enum class InspectLimit : int {
    kWidthTolerancePercent = 0,  // the width factor is 1 + this / 100 (clamped to 0..1) where
                                 //   the CAD line bends near the candidate, else 1
    kUnreadLimit = 1,            // not read
    kClass4Reach = 2,            // pixels around the centre the CAD test that turns class 0
                                 //   into class 4 looks at (at most 60)
    kThinCadWidth = 3,           // a CAD line this wide or narrower is judged narrowed by the
                                 //   image width against kThinImageWidth, not by a ratio (the
                                 //   second classifier compares half-widths with both)
    kThinImageWidth = 4,         // an image line this wide or narrower on such a thin CAD line
                                 //   reports 221
};

// The position of a setting or limit in the host's array.
constexpr int hostIndex(InspectParam k) { return static_cast<int>(k); }
constexpr int hostIndex(InspectLimit k) { return static_cast<int>(k); }

// The host's float settings; entries the host does not supply read as 0.
class InspectParams {
public:
    static constexpr int kCount = 35;

    static InspectParams fromHost(const float* values, int count);
    float operator[](InspectParam k) const { return values_[hostIndex(k)]; }
    float& operator[](InspectParam k) { return values_[hostIndex(k)]; }

private:
    float values_[kCount] = {};
};

// The host's five integer limits; a missing block reads as 0.
class InspectLimits {
public:
    static constexpr int kCount = 5;

    static InspectLimits fromHost(const int32_t* values);
    int32_t operator[](InspectLimit k) const { return values_[hostIndex(k)]; }
    int32_t& operator[](InspectLimit k) { return values_[hostIndex(k)]; }

private:
    int32_t values_[kCount] = {};
};

// 1 + kWidthTolerancePercent / 100, the fraction formed in float and clamped
// to 0..1 first.
float widthFactor(const InspectLimits& limits);

// Optional table of entries of 9 floats: e[0] a CAD line's full width, then
// the replacements, for lines of that width class, of the first eight
// settings (kZoomedExtraRatio to kClearanceNarrowing) in their order.
struct WidthTable {
    static constexpr int kEntryFloats = 9;
    static constexpr int kReplacedSettings = kEntryFloats - 1;
    const float* entries = nullptr;
    int count = 0;

    // The entry in force for a measured CAD width, or null when the settings
    // stay. The best width is held truncated to a whole number, starting at
    // 99999; an entry is taken when its width exceeds w and is below the best.
    const float* lookUp(float w) const;
};

// The float of a width-table entry that replaces setting k, one of the first
// WidthTable::kReplacedSettings settings.
float widthEntryValue(const float* entry, InspectParam k);

// The settings with the first eight replaced by a width-table entry's (none:
// as they are).
InspectParams withWidthEntry(const InspectParams& params, const float* entry);

}  // namespace tarvik
