// The candidate check cascade through inspect, on drawn boards: a clean
// board reports nothing, drawn flaws report their codes, and the cascade's
// own verdicts (empty, split, missing piece, re-centring) hold.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "inspection/inspect/cascade/cascade.h"
#include "inspection/inspect/driver.h"
#include "inspection/records.h"
#include "tarvik/fixtures/inspect_boards.h"
#include "tarvik/fixtures/scene_builder.h"

namespace {

using scene::InspectArgs;
using scene::InspectRun;
using scene::Pt;
using scene::Rect;
using scene::SceneBuilder;
using tarvik::CandidateState;
using tarvik::CascadeOutcome;
using enum tarvik::InspectParam;

// A board of two lines, a rectangular pad with a line leaving it and a
// round pad, apart enough that each candidate's window holds one or two.
SceneBuilder board() {
    SceneBuilder b(400, 400);
    b.line({60, 100}, {340, 100}, 10);   // 0
    b.line({100, 150}, {100, 340}, 8);   // 1
    b.rectPad({200, 180, 260, 230});     // 2
    b.roundPad({300, 300}, 18);          // 3
    b.line({230, 230}, {230, 340}, 6);   // 4
    return b;
}

InspectArgs sensitive() { return scene::sensitiveInspectArgs(); }

TEST(CandidateCascade, ACleanBoardReportsNothing) {
    const Pt points[] = {{200, 100}, {200, 105}, {150, 100}, {230, 205}, {200, 205},
                         {260, 180}, {300, 300}, {318, 300}, {100, 250}, {104, 250},
                         {230, 280}, {232, 240}};
    for (const InspectArgs& args : {InspectArgs(), sensitive()}) {
        InspectRun run(board(), args);
        for (Pt p : points) run.candidateAt(p);
        EXPECT_EQ(run.run(), 0);
        for (const FlawReport& r : run.reports)
            ADD_FAILURE() << "code " << r.code << " at (" << r.imgX << ", " << r.imgY << ")";
    }
}

TEST(CandidateCascade, DrawnFlawsReportTheirCodes) {
    struct Case {
        const char* name;
        void (*draw)(SceneBuilder&);
        Pt at;
        int32_t code;
        int32_t score;  // as reported; -1: not checked
    };
    const Case cases[] = {
        {"an open line", [](SceneBuilder& b) { b.open({200, 90}, {200, 110}, 4); }, {200, 100},
         tarvik::kFlawEmpty, -1},
        {"a short between two pads",
         [](SceneBuilder& b) {
             b.rectPad({130, 180, 180, 230});
             b.shortCircuit({175, 205}, {205, 205}, 6);
         },
         {190, 205}, tarvik::kFlawSplit, 0},
        {"a nick in a line", [](SceneBuilder& b) { b.nick({200, 105}, 4); }, {200, 104},
         tarvik::kFlawZoomedMissingRatio, -1},
        {"a nick in a pad", [](SceneBuilder& b) { b.nick({200, 205}, 5); }, {200, 205},
         tarvik::kFlawRectPadMissing, -1},
        {"a nick in a round pad", [](SceneBuilder& b) { b.nick({318, 300}, 5); }, {318, 300},
         tarvik::kFlawRoundPadMissing, -1},
        {"a protrusion on a line", [](SceneBuilder& b) { b.protrusion({200, 105}, 4); },
         {200, 106}, tarvik::kFlawZoomedExtraRatio, -1},
        {"a protrusion on a pad", [](SceneBuilder& b) { b.protrusion({200, 205}, 5); },
         {200, 205}, tarvik::kFlawRectPadExtra, -1},
        {"a protrusion on a round pad", [](SceneBuilder& b) { b.protrusion({318, 300}, 5); },
         {318, 300}, tarvik::kFlawRoundPadExtra, -1},
        {"a pinhole in a line", [](SceneBuilder& b) { b.pinhole({200, 100}, 2); }, {200, 100},
         tarvik::kFlawEnclosedVoid, -1},
        {"a pinhole in a pad", [](SceneBuilder& b) { b.pinhole({215, 205}, 3); }, {215, 205},
         tarvik::kFlawHoleInRectPad, -1},
        {"a pinhole in a round pad", [](SceneBuilder& b) { b.pinhole({305, 300}, 3); },
         {305, 300}, tarvik::kFlawHoleInFeature, -1},
        {"an extra blob beside a line", [](SceneBuilder& b) { b.extraBlob({200, 115}, 3); },
         {200, 112}, tarvik::kFlawLineRegionDifference, 700},
        {"a round pad missing, a line within the window",
         [](SceneBuilder& b) {
             b.missing(3);
             b.line({260, 345}, {340, 345}, 6);
         },
         {300, 300}, tarvik::kFlawRoundPadMissing, 99900},
        {"a line missing below a pad", [](SceneBuilder& b) { b.missing(4); }, {230, 270},
         tarvik::kFlawZoomedMissingWidth, 99900},
        {"a wider line", [](SceneBuilder& b) { b.lineWidth(1, 12); }, {100, 250},
         tarvik::kFlawLineWider, -1},
        {"a narrower line", [](SceneBuilder& b) { b.lineWidth(1, 5); }, {100, 250},
         tarvik::kFlawLineNarrower, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneBuilder b = board();
        c.draw(b);
        InspectRun run(b, sensitive());
        run.candidateAt(c.at);
        ASSERT_EQ(run.run(), 1);
        EXPECT_EQ(run.reports[0].code, c.code);
        if (c.score >= 0) {
            EXPECT_EQ(run.reports[0].score, c.score);
        }
    }
}

// The classifiers' codes carry the flaw's offset from the window centre into
// the report; the cascade's own codes report the candidate's points.
TEST(CandidateCascade, ClassifierCodesReportAtTheirOffset) {
    struct Case {
        const char* name;
        void (*draw)(SceneBuilder&);
        Pt at;
        int32_t code;
        int imgX, imgY;
    };
    const Case cases[] = {
        {"first classifier", [](SceneBuilder& b) { b.protrusion({200, 205}, 5); }, {200, 205},
         tarvik::kFlawRectPadExtra, 196, 205},
        {"second classifier", [](SceneBuilder& b) { b.nick({200, 105}, 4); }, {200, 104},
         tarvik::kFlawZoomedMissingRatio, 200, 102},
        {"region comparison", [](SceneBuilder& b) { b.extraBlob({200, 115}, 3); }, {200, 112},
         tarvik::kFlawLineRegionDifference, 200, 112},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneBuilder b = board();
        c.draw(b);
        InspectRun run(b, sensitive());
        run.candidateAt(c.at);
        ASSERT_EQ(run.run(), 1);
        const FlawReport& r = run.reports[0];
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.imgX, c.imgX);
        EXPECT_EQ(r.imgY, c.imgY);
        EXPECT_EQ(r.cadX - int(c.at.x), r.imgX - int(c.at.x)) << "the same offset in both images";
        EXPECT_EQ(r.cadY - int(c.at.y), r.imgY - int(c.at.y));
    }
}

// A void 3 pixels high and 14 long inside a 10-pixel line: the first
// classifier calls it an enclosed void when it is longer than
// kEnclosedVoidRatio times the line's width; below kEnclosedVoidRatio = 1.0
// the void must also reach kEnclosedVoidRatio of the line's width across it
// on the twice-scale planes, which this one does only for small
// kEnclosedVoidRatio.
TEST(CandidateCascade, AnEnclosedVoidIsConfirmedOnTheZoomedPlanesBelowAVoidRatioOfOne) {
    struct Case {
        float voidRatio;
        int reports;
        bool confirmed;  // score is the confirmation's ratio, not the classifier's measure
    };
    const Case cases[] = {{0.2f, 1, true}, {0.99f, 0, false}, {1.0f, 1, false}, {5.0f, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voidRatio);
        SceneBuilder b = board();
        b.notch({193, 99, 206, 101});
        InspectArgs args = sensitive();
        args.param(kEnclosedVoidRatio, c.voidRatio);
        InspectRun run(b, args);
        run.candidateAt({200, 100});
        ASSERT_EQ(run.run(), c.reports);
        if (c.reports == 0) continue;
        EXPECT_EQ(run.reports[0].code, tarvik::kFlawEnclosedVoid);
        if (c.confirmed) {
            EXPECT_LT(run.reports[0].score, 100);
        } else {
            EXPECT_GT(run.reports[0].score, 900) << "the CAD line's width";
        }
    }
}

// A line that ends in a pad below the candidate, drawn 12 pixels wide
// instead of 8: the second classifier finds it wider, which is no flaw where
// the candidate's CAD point has a pad code within 5 pixels.
TEST(CandidateCascade, AWiderLineNextToAPadIsNoFlaw) {
    for (int y : {144, 146}) {
        SCOPED_TRACE(y);
        SceneBuilder b(300, 300);
        const int line = b.line({150, 60}, {150, 150}, 8);
        b.rectPad({130, 150, 170, 190});
        b.lineWidth(line, 12);
        InspectArgs args;
        args.param(kLineWidening, 0.2f);
        InspectRun run(b, args);
        run.candidateAt({150, double(y)});
        if (y == 146) {
            EXPECT_EQ(run.run(), 0) << "the pad's top row lies 4 below";
            continue;
        }
        ASSERT_EQ(run.run(), 1);
        EXPECT_EQ(run.reports[0].code, tarvik::kFlawLineWider);
    }
}

// The pad beside a line that ends in another pad moves 6 pixels closer in the
// image: only the clearance check, run when kClearanceNarrowing is above
// 0.01, sees it.
TEST(CandidateCascade, TheClearanceCheckRunsOnlyAboveAClearanceNarrowingOf001) {
    for (float narrowing : {0.01f, 0.011f}) {
        SCOPED_TRACE(narrowing);
        InspectArgs args;
        args.param(kClearanceNarrowing, narrowing);
        InspectRun run(scene::narrowedClearanceBoard(), args);
        run.candidateAt({150, 125});
        if (narrowing == 0.01f) {
            EXPECT_EQ(run.run(), 0);
            continue;
        }
        ASSERT_EQ(run.run(), 1);
        EXPECT_EQ(run.reports[0].code, tarvik::kFlawClearanceNarrowed);
        EXPECT_GT(run.reports[0].score, 1);
    }
}

// An image window without material gives code 1, with score 0 and no report
// offset, unless a CAD 151 lies near; a bridge between two large pads gives
// code 2 the same way.
TEST(CandidateCascade, EmptyWindowsAndSplitsAreNotReportedNextToA151) {
    struct Case {
        const char* name;
        bool bridge;
        bool near151Checks;
        int reports;
    };
    const Case cases[] = {
        {"empty", false, false, 1},
        {"empty next to a 151", false, true, 0},
        {"bridge", true, false, 1},
        {"bridge next to a 151", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneBuilder b(300, 300);
        if (c.bridge) {
            b.rectPad({110, 130, 145, 170});
            b.rectPad({155, 130, 190, 170});
            b.shortCircuit({140, 150}, {160, 150}, 6);
        } else {
            b.line({40, 220}, {260, 220}, 6);  // outside the window
        }
        b.zone({150, 140, 152, 142}, 151);
        InspectArgs args;
        args.near151Checks = c.near151Checks;
        InspectRun run(b, args);
        run.candidateAt({150, 150});
        ASSERT_EQ(run.run(), c.reports);
        if (c.reports == 0) continue;
        const FlawReport& r = run.reports[0];
        EXPECT_EQ(r.code, c.bridge ? tarvik::kFlawSplit : tarvik::kFlawEmpty);
        EXPECT_EQ(r.score, 0);
        EXPECT_EQ(r.imgX, 150);
        EXPECT_EQ(r.imgY, 150);
    }
}

// With image material in the window but none within 29 pixels of the centre,
// the candidate's class names the missing feature, with score 999.
TEST(CandidateCascade, NoPieceNearTheCentreReportsTheClassesMissingCode) {
    struct Case {
        const char* name;
        int32_t code;
        int featureClass;
    };
    const Case cases[] = {
        {"line", tarvik::kFlawZoomedMissingWidth, tarvik::kClassLine},
        {"round pad", tarvik::kFlawRoundPadMissing, tarvik::kClassCircularPad},
        {"rectangular pad", tarvik::kFlawRectPadMissing, tarvik::kClassRectangularPad},
        {"other material", tarvik::kFlawOtherMissing, tarvik::kClassOther},
    };
    for (int k = 0; k < 4; ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        SceneBuilder b(300, 300);
        const int feature = k == 0   ? b.line({100, 150}, {200, 150}, 8)
                            : k == 1 ? b.roundPad({150, 150}, 12)
                            : k == 2 ? b.rectPad({140, 140, 160, 160})
                                     : b.line({140, 150}, {160, 150}, 12, 100);
        b.line({60, 195}, {240, 195}, 6);  // 45 below the centre
        b.missing(feature);
        InspectRun run(b);
        run.candidateAt({150, 150});
        ASSERT_EQ(run.run(), 1);
        EXPECT_EQ(run.reports[0].code, c.code);
        EXPECT_EQ(run.reports[0].score, 99900);
        EXPECT_EQ(run.reports[0].extra, c.featureClass);
    }
}

// The driver with the library's cascade, noting each candidate as it reaches
// the cascade and the verdict it gets.
struct Visit {
    CandidateState state;  // on entry
    CascadeOutcome::Verdict verdict;
    int featureClass;  // as the cascade left it
};

tarvik::InspectCall callOf(InspectRun& r) {
    tarvik::InspectCall c;
    c.cad = r.cad.data();
    c.cadWidth = r.cad.width;
    c.cadStride = r.cad.stride;
    c.cadHeight = r.cad.height;
    c.img = r.img.data();
    c.imgWidth = r.img.width;
    c.imgStride = r.img.stride;
    c.imgHeight = r.img.height;
    c.params = r.args.params.data();
    c.paramCount = int(r.args.params.size());
    c.candidates = r.candidates.data();
    c.candidateCount = int(r.candidates.size());
    c.reports = r.reports.data();
    c.reportCapacity = r.args.reportCapacity;
    c.limits = r.args.limits;
    return c;
}

std::vector<Visit> visitsOf(InspectRun& r) {
    std::vector<Visit> visits;
    r.reports.assign(size_t(r.args.reportCapacity / 7), FlawReport{});
    r.count = tarvik::runInspect(
        callOf(r), [&](const tarvik::InspectContext& context, CandidateState& s) {
            const CandidateState entry = s;
            const CascadeOutcome outcome = tarvik::checkCandidate(context, s);
            visits.push_back({entry, outcome.verdict, s.featureClass});
            return outcome;
        });
    return visits;
}

// A vertical line with a small extra blob beside the candidate, which lies
// `gap` pixels right of the line's edge: the difference is within kLineRegionDifference, so
// the candidate moves onto the line's edge when that is less than 30 pixels
// away, and is then judged there without moving again.
TEST(CandidateCascade, ALowDifferenceRecentresTheCandidateOnceOntoTheNearestMaterial) {
    for (int gap : {12, 29, 30}) {
        SCOPED_TRACE(gap);
        SceneBuilder b(300, 300);
        b.line({150, 40}, {150, 260}, 8);  // columns 146..154
        b.extraBlob({154.0 + gap, 162}, 2);
        InspectArgs args;
        args.param(kLineRegionDifference, 10);
        InspectRun run(b, args);
        run.candidateAt({154.0 + gap, 150});
        const std::vector<Visit> visits = visitsOf(run);
        EXPECT_EQ(run.count, 0);
        ASSERT_EQ(visits.size(), gap < 30 ? 2u : 1u);
        EXPECT_FALSE(visits[0].state.recentred);
        if (gap == 30) {
            EXPECT_EQ(int(visits[0].verdict), int(CascadeOutcome::Verdict::kNoReport));
            continue;
        }
        EXPECT_EQ(int(visits[0].verdict), int(CascadeOutcome::Verdict::kRecentre));
        const CandidateState& again = visits[1].state;
        EXPECT_TRUE(again.recentred);
        EXPECT_EQ(again.imgX, 154);
        EXPECT_EQ(again.cadX, 154);
        EXPECT_EQ(again.imgY, 150);
        EXPECT_EQ(again.cadY, 150);
        EXPECT_NE(int(visits[1].verdict), int(CascadeOutcome::Verdict::kRecentre));
    }
}

// A line candidate on an arc around a round gap of the image is judged as
// class 0, but only where the CAD window holds a recoded line network; a
// straight line stays a line.
TEST(CandidateCascade, ALineOnAnArcBesideARecodedNetworkBecomesClassZero) {
    struct Case {
        const char* name;
        bool arc, network;
        int featureClass;
    };
    const Case cases[] = {
        {"arc beside a network", true, true, tarvik::kClassOther},
        {"arc alone", true, false, tarvik::kClassLine},
        {"straight line beside a network", false, true, tarvik::kClassLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneBuilder b(300, 300);
        if (c.arc) {
            // Radius 45 around (150, 150), from -60 to 60 degrees.
            Pt last{};
            for (int a = -60; a <= 60; a += 10) {
                const double t = a * 3.141592653589793 / 180.0;
                const Pt p{150 + 45 * std::cos(t), 150 + 45 * std::sin(t)};
                if (a > -60) b.line(last, p, 8);
                last = p;
            }
        } else {
            b.line({195, 90}, {195, 210}, 8);
        }
        if (c.network) b.network({{210, 95}, {225, 95}, {225, 110}}, 4);
        InspectRun run(b);
        run.candidateAt({195, 150});
        const std::vector<Visit> visits = visitsOf(run);
        ASSERT_EQ(visits.size(), 1u);
        EXPECT_EQ(visits[0].state.featureClass, tarvik::kClassLine);
        EXPECT_EQ(visits[0].state.hasBranchedLine, c.network);
        EXPECT_EQ(visits[0].featureClass, c.featureClass);
    }
}

}  // namespace
