// Steps of the candidate check cascade on drawn 120x120 windows: the arc
// check's last look, the region comparison's verdicts, the width guard, the
// bands and the diagonal closing of the zoomed image plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "inspection/inspect/cascade/arc.h"
#include "inspection/inspect/cascade/cuts.h"
#include "inspection/inspect/cascade/regions.h"
#include "inspection/inspect/cascade/window_checks.h"
#include "inspection/inspect/cascade/windows.h"
#include "inspection/inspect/cascade/zoom.h"
#include "inspection/inspect/checks/arc_windows.h"
#include "inspection/inspect/inspect_settings.h"
#include "inspection/inspect/work_memory.h"
#include "inspection/records.h"
#include "tarvik/region_sketch.h"

namespace {

using region_sketch::box;
using region_sketch::Gray;
using region_sketch::plane;
using tarvik::CascadeOutcome;
using tarvik::StepVerdict;
using enum tarvik::InspectParam;

constexpr uint8_t kLine = 170, kPad = 160, kRoundPad = 180, kOther = 100, k151 = 151,
                  kZone = 152;

// One candidate at (60, 60) of a 120x120 CAD (codes) and test image, with the
// driver's windows loaded from them unshifted and no bands.
struct Bench {
    Gray cad = plane(120), img = plane(120);
    std::vector<float> params = std::vector<float>(35, 1.0e9f);  // the host's array
    tarvik::InspectCall call;
    tarvik::InspectSettings settings;
    tarvik::InspectWorkMemory memory;
    tarvik::CandidateState candidate;
    tarvik::CascadeState state;

    void param(tarvik::InspectParam k, float v) { params[size_t(tarvik::hostIndex(k))] = v; }

    tarvik::InspectContext context() {
        call.cad = cad.data();
        call.cadWidth = call.cadStride = call.cadHeight = 120;
        call.img = img.data();
        call.imgWidth = call.imgStride = call.imgHeight = 120;
        call.params = params.data();
        call.paramCount = 35;
        settings = tarvik::deriveInspectSettings(call);
        return {call, settings, memory};
    }

    void loadWindows() {
        for (int i = 0; i < 14400; ++i) {
            const uint8_t c = cad.pixels[size_t(i)];
            memory.cadWindow()[i] = c == 0 || c == 150 || c == 151 ? 0 : 255;
            memory.imageWindow()[i] = img.pixels[size_t(i)] != 0 ? 255 : 0;
        }
        candidate.cadX = candidate.cadY = candidate.imgX = candidate.imgY = 60;
    }

    // The cascade from the centre piece to the region comparison, on the
    // loaded windows.
    StepVerdict compare(int featureClass) {
        const tarvik::InspectContext c = context();
        loadWindows();
        candidate.featureClass = featureClass;
        const tarvik::CentrePieceStep centre = tarvik::isolateCentrePiece(c, candidate, state);
        if (centre.verdict) return centre.verdict;
        tarvik::applyWidthGuard(centre.piece, candidate);
        return tarvik::compareCandidateRegions(c, centre.piece, candidate, state);
    }
};

// A line candidate on a ring of recoded network (255, radius 23 to 27) whose
// centre lies 25 pixels left of the candidate, inside the CAD background
// `background`; the test image is material everywhere but the ring's hole.
// The ring is too small to pass as an arc in the 120 and 228 looks, but the
// 120 look comes close, so the arc plane is cut and the circle passes on it
// decide. The driver's 120 windows are cut at the candidate.
struct ArcBench {
    static constexpr int kSide = 460, kAt = 230;  // the candidate, in both images
    static constexpr int kRingX = kAt - 25, kRingY = kAt;

    Gray cad, img = plane(kSide, 255);
    std::vector<float> params = std::vector<float>(35, 1.0e9f);
    tarvik::InspectCall call;
    tarvik::InspectWorkMemory memory;
    tarvik::CandidateState candidate;

    explicit ArcBench(uint8_t background) : cad(plane(kSide, background)) {
        region_sketch::disc(cad, kRingX, kRingY, 27, 255);
        region_sketch::disc(cad, kRingX, kRingY, 23, background);
        region_sketch::disc(img, kRingX, kRingY, 23, 0);
        call.cad = cad.data();
        call.cadWidth = call.cadStride = call.cadHeight = kSide;
        call.img = img.data();
        call.imgWidth = call.imgStride = call.imgHeight = kSide;
        call.params = params.data();
        call.paramCount = 35;
        tarvik::cutWindow(cad.data(), kSide, kSide, kSide, memory.cadWindow(), 120, kAt - 60,
                          kAt - 60);
        tarvik::cutWindow(img.data(), kSide, kSide, kSide, memory.imageWindow(), 120, kAt - 60,
                          kAt - 60);
        for (int i = 0; i < 14400; ++i) {
            const uint8_t v = memory.cadWindow()[i];
            memory.cadWindow()[i] = v == 0 || v == 150 || v == 151 ? 0 : 255;
        }
        candidate.cadX = candidate.cadY = candidate.imgX = candidate.imgY = kAt;
        candidate.hasBranchedLine = true;
        candidate.featureClass = tarvik::kClassLine;
    }

    void run() {
        const tarvik::InspectSettings settings = tarvik::deriveInspectSettings(call);
        tarvik::runArcCheck({call, settings, memory}, candidate);
    }

    uint8_t arcAt(int x, int y) const { return memory.arcPlane()[y * tarvik::kArcPlaneSide + x]; }
};

// With a background of 150 the hole's centre lies on raw CAD codes in the
// 228 look, which then fits no arc at all and leaves the 120 look's circle to
// centre the arc plane; with 0 the 228 look's own circle does.
TEST(CascadeArcCheck, TheArcPlaneIsCentredOnTheRingWhicheverLookFoundIt) {
    struct Case {
        const char* name;
        uint8_t background;
        bool wideLookFitsAnArc;
    };
    const Case cases[] = {
        {"the 228 look fits no arc", 150, false},
        {"the 228 look fits the ring", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArcBench b(c.background);
        b.run();

        // The scene does what it is meant to: the 228 cuts are left in the
        // zoomed planes.
        std::vector<uint8_t> work(228 * 228);
        float deviation = 0.0f, circle[3] = {};
        EXPECT_FALSE(tarvik::matchArcWindows(work.data(), b.memory.zoomedCadPlane(),
                                             b.memory.zoomedImagePlane(), 228, 120, 0.5f,
                                             &deviation, circle));
        EXPECT_EQ(deviation < tarvik::kNoArcDeviation, c.wideLookFitsAnArc);

        // The arc plane's centre lies in the hole, the ring 25 pixels from
        // it on every side.
        EXPECT_EQ(b.arcAt(200, 200), c.background);
        EXPECT_EQ(b.arcAt(225, 200), 255);
        EXPECT_EQ(b.arcAt(175, 200), 255);
        EXPECT_EQ(b.arcAt(200, 225), 255);
        EXPECT_EQ(b.arcAt(200, 175), 255);
        EXPECT_EQ(b.candidate.featureClass, tarvik::kClassOther) << "the ring is found on it";
    }
}

// The same windows for a CAD point at the low end of the int range: the
// wide cuts and the arc plane lie off the CAD and stay clear.
TEST(CascadeArcCheck, WindowsOfACadPointAtTheIntLimitLieOffTheCad) {
    ArcBench b(150);
    b.candidate.cadX = b.candidate.cadY = std::numeric_limits<int32_t>::min() + 100;
    b.run();
    const uint8_t* arc = b.memory.arcPlane();
    EXPECT_TRUE(std::all_of(arc, arc + tarvik::kArcPlaneBytes, [](uint8_t v) { return v == 0; }));
    EXPECT_EQ(b.candidate.featureClass, tarvik::kClassLine);
}

struct Verdict {
    bool ends;
    CascadeOutcome::Verdict verdict;
    int32_t code;
    float score;
};

void expectVerdict(const StepVerdict& v, const tarvik::CandidateState& c, const Verdict& want) {
    ASSERT_EQ(v.has_value(), want.ends);
    if (!want.ends) return;
    EXPECT_EQ(int(v->verdict), int(want.verdict));
    EXPECT_EQ(v->code, want.code);
    if (want.verdict == CascadeOutcome::Verdict::kReport) {
        EXPECT_FLOAT_EQ(c.score, want.score);
    }
}

constexpr auto kReport = CascadeOutcome::Verdict::kReport;
constexpr auto kNoReport = CascadeOutcome::Verdict::kNoReport;

// Beside a CAD feature that crosses the window at rows 56..63 (code `code`),
// an extra image blob 7 rows high and 4 wide above it touches no CAD
// material: the measure m is 7.
TEST(CascadeRegionComparison, ExtraMaterialNearTheCentreIsJudgedByTheFullClass) {
    struct Case {
        const char* name;
        uint8_t code;
        float lineThreshold, otherThreshold;
        bool zone151;
        Verdict want;
        bool low;
    };
    // Thresholds: kLineRegionDifference, kRegionDifference.
    const Case cases[] = {
        {"line above its threshold", kLine, 5, 1e9f, false, {true, kReport, 5, 7.0f}, false},
        {"line at its threshold is low", kLine, 7, 1e9f, false, {false, kReport, 0, 0}, true},
        {"pad above its threshold", kPad, 1e9f, 6.5f, false, {true, kReport, 29, 7.0f}, false},
        {"pad at its threshold is low", kPad, 1e9f, 7, false, {false, kReport, 0, 0}, true},
        {"pad above its threshold next to a 151", kPad, 1e9f, 5, true, {true, kNoReport, 0, 0},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        b.param(kLineRegionDifference, c.lineThreshold);
        b.param(kRegionDifference, c.otherThreshold);
        // The feature lies 4 rows below the centre so that a 151 can come first.
        box(b.cad, 0, 64, 119, 71, c.code);
        box(b.img, 0, 64, 119, 71, 255);
        box(b.img, 58, 46, 61, 52, 255);
        if (c.zone151) box(b.cad, 60, 57, 61, 58, k151);
        expectVerdict(b.compare(c.code == kLine ? tarvik::kClassLine : tarvik::kClassRectangularPad),
                      b.candidate, c.want);
        EXPECT_EQ(b.state.low, c.low);
        if (!c.want.ends) {
            // The image window keeps the matching piece only.
            EXPECT_EQ(b.memory.imageWindow()[50 * 120 + 60], 0);
            EXPECT_EQ(b.memory.imageWindow()[66 * 120 + 60], 255);
            EXPECT_EQ(b.state.seeds[0], 58);
            EXPECT_EQ(b.state.seeds[1], 46);
            EXPECT_EQ(b.state.seeds[2], -1);
        }
    }
}

// A small CAD piece at the centre that the image lacks, an extra blob near
// the centre and an extra line touching the inner border after it: the
// comparison gives the extra mark 99999.
TEST(CascadeRegionComparison, TheExtraMarkReportsAtLeastFifty) {
    struct Case {
        const char* name;
        bool line;
        float threshold;
        bool zone151;
        Verdict want;
    };
    const Case cases[] = {
        {"line, kLineRegionDifference 20", true, 20, false, {true, kReport, 5, 50.0f}},
        {"line, kLineRegionDifference 80", true, 80, false, {true, kReport, 5, 80.0f}},
        {"pad, kRegionDifference 20", false, 20, false, {true, kReport, 29, 50.0f}},
        {"pad, kRegionDifference 80", false, 80, false, {true, kReport, 29, 80.0f}},
        {"pad next to a 151", false, 20, true, {true, kNoReport, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        b.param(c.line ? kLineRegionDifference : kRegionDifference, c.threshold);
        if (c.line)
            box(b.cad, 40, 58, 80, 61, kLine);  // 164 pixels
        else
            box(b.cad, 64, 56, 72, 64, kPad);  // 81 pixels, right of the centre
        if (c.zone151) box(b.cad, 57, 59, 58, 60, k151);
        box(b.img, 54, 40, 58, 46, 255);   // 12 rows above the line
        box(b.img, 100, 0, 104, 119, 255);  // from the top border to the bottom
        expectVerdict(b.compare(c.line ? tarvik::kClassLine : tarvik::kClassRectangularPad),
                      b.candidate, c.want);
    }
}

// A CAD piece of 400 pixels at the centre with nothing in the image within
// 10 pixels of it: the full class names the missing feature.
TEST(CascadeRegionComparison, NoMatchingPieceReportsTheFullClassesMissingCode) {
    struct Case {
        const char* name;
        uint8_t code;
        bool zone;
        Verdict want;
    };
    const Case cases[] = {
        {"line", kLine, false, {true, kReport, 201, 0.3f}},
        {"other material", kOther, false, {true, kReport, 18, 0.4f}},
        {"rectangular pad", kPad, false, {true, kReport, 24, 0.5f}},
        {"round pad", kRoundPad, false, {true, kReport, 9, 0.6f}},
        {"special zone: goes on", kPad, true, {false, kReport, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        b.param(kZoomedMissingWidth, 0.3f);
        b.param(kOtherMissing, 0.4f);
        b.param(kRectPadMissing, 0.5f);
        b.param(kRoundPadMissing, 0.6f);
        box(b.cad, 50, 50, 69, 69, c.code);
        if (c.zone) b.cad.at(61, 61) = kZone;
        box(b.img, 58, 84, 62, 88, 255);  // 15 rows below the piece
        expectVerdict(b.compare(tarvik::kClassOther), b.candidate, c.want);
        EXPECT_FALSE(b.state.low);
    }
}

TEST(CascadeRegionComparison, AnEmptyPieceWithNothingMeasuredTwiceIsASplit) {
    // No CAD material; the image piece lies off the central square.
    Bench b;
    box(b.img, 80, 58, 85, 62, 255);
    expectVerdict(b.compare(tarvik::kClassLine), b.candidate, {true, kReport, 2, 0.0f});
    EXPECT_EQ(b.state.bandX, 0) << "the retry's widening is undone";
    EXPECT_EQ(b.state.bandY, 0);
}

TEST(CascadeWidthGuard, ALineWhoseImageHalfWidthExceeds25BecomesClassZero) {
    struct Case {
        int rows;  // of the horizontal image stroke
        int featureClass, want;
    };
    const Case cases[] = {
        {40, tarvik::kClassLine, tarvik::kClassLine},
        {60, tarvik::kClassLine, tarvik::kClassOther},
        {60, tarvik::kClassRectangularPad, tarvik::kClassRectangularPad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        Bench b;
        box(b.img, 0, 60 - c.rows / 2, 119, 59 + c.rows / 2, 255);
        const tarvik::InspectContext context = b.context();
        b.loadWindows();
        b.candidate.featureClass = c.featureClass;
        const tarvik::CentrePieceStep centre =
            tarvik::isolateCentrePiece(context, b.candidate, b.state);
        ASSERT_FALSE(centre.verdict);
        tarvik::applyWidthGuard(centre.piece, b.candidate);
        EXPECT_EQ(b.candidate.featureClass, c.want);
    }
}

TEST(CascadeBands, AlignmentOffsetPlusTheWindowBeyondTheTestImage) {
    struct Case {
        int imgX, imgY, dx, dy;
        int bandX, bandY;
    };
    // A 200x150 test image.
    const Case cases[] = {
        {100, 75, 0, 0, 0, 0},     {100, 75, -4, 3, 4, 3},  {47, 75, 2, 0, 15, 0},
        {153, 75, -2, 0, 15, 0},   {100, 90, 0, 0, 0, 0},   {100, 91, 0, -1, 0, 2},
        {60, 60, 0, 0, 0, 0},      {59, 59, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.imgX << "," << c.imgY);
        tarvik::CandidateState s;
        s.imgX = c.imgX;
        s.imgY = c.imgY;
        s.dx = c.dx;
        s.dy = c.dy;
        tarvik::CascadeState state;
        tarvik::computeBands(s, 200, 150, state);
        EXPECT_EQ(state.bandX, c.bandX);
        EXPECT_EQ(state.bandY, c.bandY);
    }
}

TEST(CascadeZoomedPlanes, DiagonalClosingFillsTheRightNeighbourOfADiagonalStep) {
    struct Pixel {
        int x, y;
    };
    struct Case {
        const char* name;
        std::vector<Pixel> set;
        std::vector<Pixel> filled;
    };
    const Case cases[] = {
        {"step up to the right", {{10, 10}, {11, 9}}, {{11, 10}}},
        {"step down to the right", {{10, 10}, {11, 11}}, {{11, 10}}},
        {"closed above: nothing", {{10, 10}, {11, 9}, {10, 9}}, {}},
        {"no diagonal: nothing", {{10, 10}}, {}},
        // The pixel filled at (11, 10) counts for its own test: (12, 9) lies
        // diagonally above it across an unset pixel.
        {"a filled pixel counts further on", {{10, 10}, {11, 11}, {12, 9}}, {{11, 10}, {12, 10}}},
        {"border rows are not tested", {{10, 0}, {11, 1}}, {}},
        {"border columns are not tested", {{0, 10}, {1, 9}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gray p = plane(240);
        for (Pixel q : c.set) p.at(q.x, q.y) = 255;
        Gray want = p;
        for (Pixel q : c.filled) want.at(q.x, q.y) = 255;
        tarvik::closeDiagonalGaps(p.data());
        EXPECT_EQ(p.pixels, want.pixels);
    }
}

// Random planes, sparse and dense, against the pixel-by-pixel rule: runs of
// fills that carry on across the 16-pixel stretches the closing passes over.
TEST(CascadeZoomedPlanes, DiagonalClosingMatchesThePixelByPixelRule) {
    auto byPixel = [](Gray& p) {
        const int n = p.width;
        for (int y = 1; y < n - 1; ++y)
            for (int x = 1; x < n - 1; ++x) {
                if (p.at(x, y) == 0 || p.at(x + 1, y) != 0) continue;
                const bool upper = p.at(x, y - 1) == 0 && p.at(x + 1, y - 1) != 0;
                const bool lower = p.at(x, y + 1) == 0 && p.at(x + 1, y + 1) != 0;
                if (upper || lower) p.at(x + 1, y) = 255;
            }
    };
    unsigned seed = 7;
    for (int density : {2, 10, 35, 60}) {
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE(testing::Message() << "density " << density << " plane " << k);
            Gray p = plane(240);
            for (auto& v : p.pixels) {
                seed = seed * 1103515245u + 12345u;
                v = (seed >> 16) % 100 < unsigned(density) ? 255 : 0;
            }
            // Steps above at odd x and below at even x: the fills carry along
            // row 100 from x = 11 to x = 41.
            for (int x = 8; x <= 44; ++x) {
                p.at(x, 98) = 0;
                p.at(x, 99) = x % 2 == 1 && x > 10 ? 255 : 0;
                p.at(x, 100) = x == 10 ? 255 : 0;
                p.at(x, 101) = x % 2 == 0 && x > 10 ? 255 : 0;
            }
            Gray want = p;
            byPixel(want);
            for (int x = 11; x <= 41; ++x) ASSERT_EQ(want.at(x, 100), 255) << x;
            tarvik::closeDiagonalGaps(p.data());
            ASSERT_EQ(p.pixels, want.pixels);
        }
    }
}

}  // namespace
