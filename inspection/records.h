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

// The host's float settings, P[0..34]; entries the host does not supply read
// as 0.
struct InspectParams {
    static constexpr int kCount = 35;
    float p[kCount] = {};

    static InspectParams fromHost(const float* values, int count);
    float operator[](int k) const { return p[k]; }
};

// The host's five integer limits, L[0..4]; a missing block reads as 0.
struct InspectLimits {
    static constexpr int kCount = 5;
    int32_t l[kCount] = {};

    static InspectLimits fromHost(const int32_t* values);
    int32_t operator[](int k) const { return l[k]; }
};

// 1 + L[0] / 100, the fraction formed in float and clamped to 0..1 first.
float widthFactor(const InspectLimits& limits);

// Optional table of entries of 9 floats: e[0] a CAD line's full width, e[1..8]
// the replacements of P[0..7] for lines of that width class.
struct WidthTable {
    static constexpr int kEntryFloats = 9;
    const float* entries = nullptr;
    int count = 0;

    // The entry in force for a measured CAD width, or null when the P values
    // stay. The best width is held truncated to a whole number, starting at
    // 99999; an entry is taken when its width exceeds w and is below the best.
    const float* lookUp(float w) const;
};

// P with P[0..7] replaced by e[1..8] of a width-table entry (none: P as is).
InspectParams withWidthEntry(const InspectParams& params, const float* entry);

}  // namespace tarvik
