/*
 * Checks how measured widths and clearances become a verdict, without any image. A case pairs six
 * measurements with settings built by chained calls; these are turned into the parameter, limit
 * and width-table objects the judge takes, and the verdict's kind is compared, with code and score
 * added for reports. Thresholds not named in a case stay out of reach, so a case shows the effect
 * of the settings it names. The first table covers the line widths, the second the clearances,
 * which count when the widths give no code.
 */
#include "inspection/inspect/line_width/decision.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "inspection/records.h"

namespace {

using tarvik::InspectLimit;
using tarvik::InspectLimits;
using tarvik::InspectParam;
using tarvik::InspectParams;
using tarvik::LineWidthMeasurements;
using tarvik::LineWidthVerdict;
using tarvik::WidthTable;
using Kind = LineWidthVerdict::Kind;

// A threshold far above the ratios in these tables, which in effect switches a check off.
constexpr float kAway = 1.0e9f;

// The widening, narrowing and clearance settings, the thin-line limits, the
// factor and the width table; everything else 0.
struct Settings {
    float widening = kAway, narrowing = kAway, clearanceNarrowing = kAway;
    int thinCad = 0, thinImage = 0;
    float factor = 1.0f;
    std::vector<float> table;  // entries of 9 floats

    // The setters assign and then return the object through the comma operator, so a case can
    // chain them inside its braces.
    Settings& wider(float v) { return widening = v, *this; }
    Settings& narrower(float v) { return narrowing = v, *this; }
    Settings& clearance(float v) { return clearanceNarrowing = v, *this; }
    Settings& thinLimits(int cad, int image) { return thinCad = cad, thinImage = image, *this; }
    Settings& bent(float f) { return factor = f, *this; }
    Settings& withTable(std::vector<float> t) { return table = std::move(t), *this; }
};

LineWidthVerdict judge(const LineWidthMeasurements& m, const Settings& s) {
    InspectParams p;
    p[InspectParam::kLineWidening] = s.widening;
    p[InspectParam::kLineNarrowing] = s.narrowing;
    p[InspectParam::kClearanceNarrowing] = s.clearanceNarrowing;
    InspectLimits l;
    l[InspectLimit::kThinCadWidth] = s.thinCad;
    l[InspectLimit::kThinImageWidth] = s.thinImage;
    // The table is passed as a pointer and an entry count into the settings' own vector, so the
    // settings must outlive the call. An empty vector becomes null with count 0.
    const WidthTable table{s.table.empty() ? nullptr : s.table.data(),
                           int(s.table.size() / WidthTable::kEntryFloats)};
    return tarvik::judgeLineWidths(m, s.factor, p, l, table);
}

// A width-table entry for CAD lines narrower than `width`, replacing the
// widening, narrowing and clearance settings (its last three floats).
std::vector<float> entry(float width, float widening, float narrowing, float clearance) {
    // The first float is the exclusive upper bound on the CAD width. The five after it are filled
    // with the out-of-reach value because these tests do not exercise them.
    return {width, kAway, kAway, kAway, kAway, kAway, widening, narrowing, clearance};
}

LineWidthVerdict reports(int code, float score) { return {Kind::kReport, code, score}; }
// The two outcomes without a code differ: no report means the line was judged and the candidate
// ends, no decision means a width was missing and nothing could be judged.
const LineWidthVerdict kNoReport{Kind::kNoReport};
const LineWidthVerdict kNoDecision{Kind::kNoDecision};

struct Case {
    const char* name;
    LineWidthMeasurements m;
    Settings s;
    LineWidthVerdict expected;
};

void expectVerdict(const Case& c) {
    SCOPED_TRACE(c.name);
    const LineWidthVerdict v = judge(c.m, c.s);
    EXPECT_EQ(v.kind, c.expected.kind);
    // Code and score carry meaning for a report alone, so the other kinds stop here.
    if (c.expected.kind != Kind::kReport) return;
    EXPECT_EQ(v.code, c.expected.code);
    EXPECT_FLOAT_EQ(v.score, c.expected.score);
}

// Measurements are listed as CAD width, image width, CAD clearances A and B, image clearances A
// and B. The score is the change relative to the CAD width: 10 to 13 gives 3/10 = 0.3, 4 to 2
// gives 0.5. A threshold must be exceeded, so 0.3 against 0.2 x 1.5 gives no code. The
// equal-widths case sets both thin limits to 5: were 4 and 4 taken as narrowing, the thin-line
// rule would report 221.
TEST(JudgeLineWidths, WidthCodes) {
    const Case cases[] = {
        {"10 in the CAD, 13 in the image: 0.3 above kLineWidening 0.2",
         {10, 13},
         Settings().wider(0.2f),
         reports(220, 0.3f)},
        {"7 in the image: 0.3 above kLineNarrowing 0.2 with kThinCadWidth 5",
         {10, 7},
         Settings().narrower(0.2f).thinLimits(5, 0),
         reports(221, 0.3f)},
        {"a bend's factor 1.5 lifts kLineWidening 0.2 to 0.3: 0.3 is not above",
         {10, 13},
         Settings().wider(0.2f).bent(1.5f),
         kNoReport},
        {"the factor applies to kLineNarrowing too",
         {10, 7},
         Settings().narrower(0.2f).bent(1.5f),
         kNoReport},
        {"CAD 4 at or below kThinCadWidth 5, image 2 at or below kThinImageWidth 3: 221 "
         "whatever kLineNarrowing",
         {4, 2},
         Settings().thinLimits(5, 3),
         reports(221, 0.5f)},
        {"CAD 4.5 at or below kThinCadWidth, image 4 above kThinImageWidth: no width code",
         {4.5f, 4},
         Settings().narrower(0.0f).thinLimits(5, 3),
         kNoReport},
        {"CAD exactly at kThinCadWidth is judged by kThinImageWidth",
         {5, 3},
         Settings().narrower(0.0f).thinLimits(5, 3),
         reports(221, 0.4f)},
        {"equal widths count as wider: no 220 even at kLineWidening 0",
         {4, 4},
         Settings().wider(0.0f).thinLimits(5, 5),
         kNoReport},
        {"the table entry for CAD width 10 (e[0] 12) replaces kLineWidening",
         {10, 13},
         Settings().wider(0.2f).withTable(entry(12, 0.35f, kAway, kAway)),
         kNoReport},
        {"an entry at or below the CAD width leaves kLineWidening",
         {10, 13},
         Settings().wider(0.2f).withTable(entry(10, 0.35f, kAway, kAway)),
         reports(220, 0.3f)},
        {"the table replaces kLineNarrowing",
         {10, 7},
         Settings().narrower(kAway).withTable(entry(12, kAway, 0.2f, kAway)),
         reports(221, 0.3f)},
        {"a width code ends the stage before the clearances",
         {10, 13, 12, 0, 8, 0},
         Settings().wider(0.2f).clearance(0.0f),
         reports(220, 0.3f)},
        {"no CAD width: no decision", {0, 13}, Settings().wider(0.0f), kNoDecision},
        {"no image width: no decision", {10, 0}, Settings().narrower(0.0f), kNoDecision},
    };
    for (const Case& c : cases) expectVerdict(c);
}

// The score is the lost share of the CAD clearance: (12 - 8) / 12 = 1/3. With both sides present,
// A loses 5/10 and B loses 4/12, and B's lower 0.333 is the one reported; when B loses just 1/12,
// under the 0.25 setting, A's 0.5 remains. The setting of -1 shows that a grown clearance is ruled
// out by itself: its ratio (8 - 12) / 8 = -0.5 would exceed that threshold.
TEST(JudgeLineWidths, Clearances) {
    // Equal widths of 10 throughout: only the clearances decide.
    const Case cases[] = {
        {"12 in the CAD, 8 in the image, kClearanceNarrowing 0.25: r 1/3",
         {10, 10, 12, 0, 8, 0},
         Settings().clearance(0.25f),
         reports(23, 1.0f / 3.0f)},
        {"11.5 and 8.5: r 0.26",
         {10, 10, 11.5f, 0, 8.5f, 0},
         Settings().clearance(0.25f),
         reports(23, 3.0f / 11.5f)},
        {"12 and 10: r 0.1667 gives no code, and the candidate ends",
         {10, 10, 12, 0, 10, 0},
         Settings().clearance(0.25f),
         kNoReport},
        {"side B alone",
         {10, 10, 0, 12, 0, 8},
         Settings().clearance(0.25f),
         reports(23, 1.0f / 3.0f)},
        {"side B's score replaces side A's, even when lower",
         {10, 10, 10, 12, 5, 8},
         Settings().clearance(0.25f),
         reports(23, 1.0f / 3.0f)},
        {"side A's score stands when side B gives none",
         {10, 10, 10, 12, 5, 11},
         Settings().clearance(0.25f),
         reports(23, 0.5f)},
        {"a wider clearance in the image gives nothing",
         {10, 10, 8, 0, 12, 0},
         Settings().clearance(-1.0f),
         kNoReport},
        {"an image clearance of 0.1f is above 0.1 in double",
         {10, 10, 1.0f, 0, 0.1f, 0},
         Settings().clearance(0.5f),
         reports(23, 0.9f)},
        {"an image clearance of 0.09 is not measured",
         {10, 10, 1.0f, 0, 0.09f, 0},
         Settings().clearance(0.0f),
         kNoReport},
        {"a CAD clearance of 0.09 is not measured",
         {10, 10, 0.09f, 0, 0.05f, 0},
         Settings().clearance(0.0f),
         kNoReport},
        {"the table entry for CAD width 10 replaces kClearanceNarrowing",
         {10, 10, 12, 0, 8, 0},
         Settings().clearance(0.25f).withTable(entry(11, kAway, kAway, 0.4f)),
         kNoReport},
    };
    for (const Case& c : cases) expectVerdict(c);
}

}  // namespace
