// The inspect driver with cascades of the tests' own, plugged in where the
// candidate checks go: what each candidate looks like when it reaches them,
// and what the driver does with their verdicts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "inspection/inspect/cascade/cascade.h"
#include "inspection/inspect/driver.h"
#include "inspection/inspect/suppression.h"
#include "tarvik/fixtures/scene_builder.h"

namespace {

using scene::InspectArgs;
using scene::InspectRun;
using scene::Pt;
using scene::Rect;
using scene::SceneBuilder;
using tarvik::CandidateState;
using tarvik::CascadeOutcome;
using tarvik::InspectContext;

// The call holds raw pointers into the run's vectors, not copies, so the run must outlive the
// driver call and no vector may be resized in between. The candidates are handed over writable:
// suppression reorders them in place, and tests read the new order from the run afterwards.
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
    c.originX = r.originX;
    c.originY = r.originY;
    c.params = r.args.params.data();
    c.paramCount = int(r.args.params.size());
    c.candidates = r.candidates.data();
    c.candidateCount = int(r.candidates.size());
    c.suppressRadius = r.args.suppressRadius;
    c.reports = r.reports.data();
    c.reportCapacity = r.args.reportCapacity;
    // A null pointer, not an empty table, tells the driver that no tile offsets apply.
    c.tileOffsets = r.args.useTileOffsets ? &r.args.tileOffsets : nullptr;
    c.padBackgroundChecks = r.args.near151Checks;
    c.holeOrigin = r.holeOrigin;
    c.holes = r.holes.data();
    c.holeCount = int(r.holes.size());
    c.checkHoles = r.args.checkHoles;
    c.limits = r.args.limits;
    return c;
}

// Runs the driver with `cascade`; reports get a guard band of sentinels.
int runWith(InspectRun& r, const tarvik::CandidateCascade& cascade) {
    // Capacity counts single values, seven to a report, so 20 has room for 2 whole reports. Four
    // more records follow as the guard band. This must run before callOf, which takes the address
    // of the vector's storage.
    r.reports.assign(size_t(r.args.reportCapacity / 7) + 4, FlawReport{-7, -7, -7, -7, -7, -7, -7});
    r.count = tarvik::runInspect(callOf(r), cascade);
    return r.count;
}

// What a cascade saw of one candidate.
struct Visit {
    // Held by value, since the driver goes on to use or reset the state after the cascade has
    // returned.
    CandidateState state;
    std::vector<uint8_t> cadWindow, rawImageWindow, imageWindow;
};

// A cascade that notes every candidate and reports nothing.
struct Probe {
    std::vector<Visit> visits;
    // The returned function keeps a pointer to this Probe, so the Probe must stay alive and in
    // place until the run has ended.
    tarvik::CandidateCascade cascade() {
        return [this](const InspectContext& c, CandidateState& s) {
            // A window is 120 x 120 bytes, stored row by row: pixel (x, y) is at y * 120 + x, and
            // the candidate's own point is at (60, 60). The bytes are copied because the next
            // candidate's windows are cut into the same memory.
            auto copy = [](const uint8_t* w) { return std::vector<uint8_t>(w, w + 14400); };
            visits.push_back({s, copy(c.memory.cadWindow()), copy(c.memory.rawImageWindow()),
                              copy(c.memory.imageWindow())});
            return CascadeOutcome::noReport();
        };
    }
};

// A cascade that reports `code` for every candidate.
tarvik::CandidateCascade reportEvery(int32_t code, float score = 0.5f) {
    // Captures by value, because the function returned is called after the parameters are gone.
    return [=](const InspectContext&, CandidateState& s) {
        s.score = score;
        return CascadeOutcome::report(code);
    };
}

// A small board around CAD (150, 150): a horizontal line through it, a pad
// above left, a round pad below right and a vertical line joining.
SceneBuilder alignmentBoard() {
    SceneBuilder b(300, 300);
    b.line({100, 150}, {200, 150}, 8);
    b.rectPad({120, 100, 140, 125});
    b.roundPad({175, 185}, 10);
    b.line({165, 100}, {165, 150}, 5);
    b.zone({136, 140, 136, 140}, 151);  // 14 left of the point: only near the aligned point
    return b;
}

// The offset leads from the image back to the CAD, so its sign is opposite to the shift. With the
// image moved by (4, 2), the point (150, 150) aligns to (146, 148), which is 10 right of and 8
// below the 151 pixel at (136, 140). Moved by (-6, -2), it aligns to (156, 152), 20 to the right
// and out of reach.
TEST(InspectDriver, CoarseAlignmentFindsTheImageShiftAndLooksFor151AtTheAlignedPoint) {
    struct Case {
        const char* name;
        int shiftX, shiftY;
        bool near151Checks;
        int dx, dy;
        bool near151;
    };
    const Case cases[] = {
        {"image 4 right and 2 down", 4, 2, true, -4, -2, true},
        {"no look-out without near151Checks", 4, 2, false, -4, -2, false},
        {"image 6 left and 2 up", -6, -2, true, 6, 2, false},
        {"no shift: the 151 is 14 away", 0, 0, true, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneBuilder b = alignmentBoard();
        b.shift(c.shiftX, c.shiftY);
        InspectArgs args;
        args.near151Checks = c.near151Checks;
        InspectRun run(b, args);
        // The candidate's two points agree as the board would lie unshifted.
        run.candidate({150, 150}, {150, 150});
        Probe probe;
        EXPECT_EQ(runWith(run, probe.cascade()), 0);
        ASSERT_EQ(probe.visits.size(), 1u);
        const CandidateState& s = probe.visits[0].state;
        EXPECT_TRUE(s.centreMaterial);
        EXPECT_EQ(s.dx, c.dx);
        EXPECT_EQ(s.dy, c.dy);
        // With material at the centre, ox() passes the measured offset on unchanged.
        EXPECT_EQ(s.ox(), c.dx);
        EXPECT_EQ(s.featureClass, tarvik::kClassLine);
        EXPECT_EQ(s.nearPadBackground, c.near151);
    }
}

// The 151 pixel at (154, 159) is 9 right of and 9 below the candidate's point (145, 150). The
// measured offset would put the point at (141, 148), 13 and 11 away, so a hit shows that the
// offset was not applied.
TEST(InspectDriver, WithoutCentreMaterialThe151IsLookedForAtTheCandidatesOwnPoint) {
    SceneBuilder b(300, 300);
    b.rectPad({150, 100, 190, 200});  // right of the point; nothing at its image centre
    b.rectPad({90, 120, 120, 130});
    b.zone({154, 159, 154, 159}, 151);  // near the unshifted point only
    b.shift(4, 2);
    InspectArgs args;
    args.near151Checks = true;
    InspectRun run(b, args);
    run.candidate({145, 150}, {145, 150});
    Probe probe;
    runWith(run, probe.cascade());
    ASSERT_EQ(probe.visits.size(), 1u);
    const CandidateState& s = probe.visits[0].state;
    EXPECT_FALSE(s.centreMaterial);
    EXPECT_EQ(s.dx, -4);
    EXPECT_EQ(s.dy, -2);
    // dx still holds the measured -4, but ox() gives 0 without centre material. Code that needs
    // the offset in effect has to read ox(), not dx.
    EXPECT_EQ(s.ox(), 0);
    EXPECT_TRUE(s.nearPadBackground);
}

TEST(InspectDriver, EmptyCadWindowLeavesTheOffsetAtZero) {
    SceneBuilder b(300, 300);
    b.rectPad({10, 10, 40, 40});
    b.shift(4, 2);
    InspectRun run(b);
    // The window around (200, 200) covers 140 to 259 on both axes, while the pad ends at 40, so
    // there is nothing to align.
    run.candidateAt({200, 200});
    Probe probe;
    runWith(run, probe.cascade());
    ASSERT_EQ(probe.visits.size(), 1u);
    EXPECT_EQ(probe.visits[0].state.dx, 0);
    EXPECT_EQ(probe.visits[0].state.dy, 0);
    EXPECT_EQ(probe.visits[0].state.featureClass, tarvik::kClassUnknown)
        << "-1 reaches the cascade";
}

// A rounded coordinate passes from 47 up to size - 47, both included. At width 93 the upper limit
// is 46, below the lower one, so no column passes. Halves round up here: 46.5 becomes 47.
TEST(InspectDriver, BorderTestOnTheImagePointOnly) {
    struct Case {
        const char* name;
        int imgWidth;
        float imgX, imgY;
        bool inspected;
    };
    // NaN and 3e9 have no int value, so they have to be turned away before any conversion to int.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"imgX 47", 200, 47, 100, true},
        {"imgX 46", 200, 46, 100, false},
        {"46.5 rounds to 47", 200, 46.5f, 100, true},
        {"46.49 rounds to 46", 200, 46.49f, 100, false},
        {"imgX = width - 47", 200, 153, 100, true},
        {"imgX = width - 46", 200, 154, 100, false},
        {"imgY 47", 200, 100, 47, true},
        {"imgY 46", 200, 100, 46, false},
        {"imgY = height - 47", 200, 100, 153, true},
        {"imgY = height - 46", 200, 100, 154, false},
        {"93 wide: 46 fails the left test", 93, 46, 100, false},
        {"93 wide: 47 fails the right test", 93, 47, 100, false},
        {"NaN", 200, nan, 100, false},
        {"beyond the int range", 200, 3e9f, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneBuilder b(300, 300);
        b.rectPad({50, 50, 250, 250});
        b.imageWindow(0, 0, c.imgWidth, 200);
        InspectRun run(b);
        run.candidate({-5000.5f, 1e7f}, {c.imgX, c.imgY});  // the CAD point is not tested
        Probe probe;
        runWith(run, probe.cascade());
        EXPECT_EQ(probe.visits.size(), c.inspected ? 1u : 0u);
    }
}

TEST(InspectDriver, SpecialZoneCandidatesNeverReachTheCascade) {
    SceneBuilder b(300, 300);
    b.rectPad({50, 50, 250, 250});
    b.zone({148, 148, 152, 152}, 152);
    InspectRun run(b);
    // The second candidate lies outside the 152 zone. Its visit shows that the driver skips only
    // the first and carries on.
    run.candidateAt({150, 150}).candidateAt({100, 100});
    Probe probe;
    runWith(run, probe.cascade());
    ASSERT_EQ(probe.visits.size(), 1u);
    EXPECT_EQ(probe.visits[0].state.cadX, 100);
}

TEST(InspectDriver, WindowsAreTwoLevelAndClearedBeforeEachCut) {
    SceneBuilder b(200, 200);
    b.rectPad({0, 0, 199, 199});
    b.zone({95, 95, 104, 99}, 150);
    b.zone({95, 100, 104, 104}, 151);
    InspectRun run(b);
    // A CAD value of 255 sets hasBranchedLine when it falls inside the window. The first window
    // covers 40 to 159 on both axes and misses (20, 20); the third starts at -30 and has it at
    // (50, 50).
    run.cad.at(20, 20) = 255;
    for (uint8_t& v : run.img.pixels) v = v ? 7 : 0;  // any non-zero value is material
    // Empties just the centre pixel. The window must show the gap, yet centreMaterial stays true
    // because the neighbouring pixels still count.
    run.img.at(100, 100) = 0;
    run.candidateAt({100, 100});            // CAD window wholly inside
    run.candidate({10, 100}, {100, 100});   // CAD window hanging 50 columns off the left
    run.candidate({30, 30}, {100, 100});    // the 255 at (20, 20) in the window
    Probe probe;
    runWith(run, probe.cascade());
    ASSERT_EQ(probe.visits.size(), 3u);

    const Visit& inside = probe.visits[0];
    EXPECT_FALSE(inside.state.hasBranchedLine);
    EXPECT_EQ(inside.cadWindow[60 * 120 + 60], 0) << "150 and 151 count as background";
    EXPECT_EQ(inside.cadWindow[0], 255);
    EXPECT_EQ(inside.rawImageWindow[0], 255);
    EXPECT_EQ(inside.rawImageWindow[60 * 120 + 60], 0);
    EXPECT_EQ(inside.imageWindow, inside.rawImageWindow);
    EXPECT_TRUE(inside.state.centreMaterial) << "one empty pixel in the central 3x3";

    const Visit& off = probe.visits[1];
    for (int y = 0; y < 120; ++y) {
        // The window starts at CAD column 10 - 60 = -50, so window column 50 is CAD column 0.
        // Column 49 was 255 in the previous candidate's window and would still be so if the window
        // were not cleared first.
        EXPECT_EQ(off.cadWindow[y * 120 + 49], 0) << "row " << y;
        EXPECT_EQ(off.cadWindow[y * 120 + 50], 255) << "row " << y;
    }
    EXPECT_TRUE(probe.visits[2].state.hasBranchedLine);
    EXPECT_EQ(probe.visits[2].cadWindow[50 * 120 + 50], 255) << "255 is material in the window";
}

TEST(InspectDriver, ReportsCarryCodeScorePointsOffsetAndClass) {
    struct Case {
        int32_t code;
        bool written;
    };
    // Codes 1 and 99998 are written. Zero, negative codes, 20 and everything listed from 99999 up
    // count as no report, although the cascade returned them through report().
    const Case cases[] = {{1, true}, {99998, true}, {20, false}, {99999, false},
                          {250000, false}, {0, false}, {-3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SceneBuilder b(300, 300);
        b.rectPad({50, 50, 250, 250});
        InspectRun run(b);
        run.candidate({120.4f, 130.6f}, {100, 110});
        auto cascade = [&](const InspectContext&, CandidateState& s) {
            s.score = 0.257f;
            s.reportDx = 3;
            s.reportDy = -2;
            return CascadeOutcome::report(c.code);
        };
        ASSERT_EQ(runWith(run, cascade), c.written ? 1 : 0);
        if (!c.written) {
            // The slot must be untouched, not merely left out of the count.
            EXPECT_EQ(run.reports[0].code, -7) << "nothing written";
            continue;
        }
        const FlawReport& r = run.reports[0];
        EXPECT_EQ(r.code, c.code);
        // The score is stored as a whole percentage, cut off rather than rounded: 0.257 gives 25.7
        // and then 25.
        EXPECT_EQ(r.score, 25);
        // Points are rounded first and then moved by the report offset: 120.4 gives 120 + 3 = 123,
        // and 130.6 gives 131 - 2 = 129. The same offset is added to the image point.
        EXPECT_EQ(r.cadX, 123);
        EXPECT_EQ(r.cadY, 129);
        EXPECT_EQ(r.imgX, 103);
        EXPECT_EQ(r.imgY, 108);
        EXPECT_EQ(r.extra, tarvik::kClassRectangularPad);
        EXPECT_EQ(run.reports[1].code, -7);
    }
}

TEST(InspectDriver, ReportCapacityEndsTheLoopAndTheHoleCheck) {
    struct Case {
        int capacity;
        int candidateReports, holeReports;
    };
    // Candidates and holes share one capacity, with candidates served first. 20 values hold 2
    // reports, so the third candidate gets none; 28 hold 4, which leaves one for a hole; 6 hold
    // none.
    const Case cases[] = {{20, 2, 0}, {21, 3, 0}, {28, 3, 1}, {6, 0, 0}, {35, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        SceneBuilder b(300, 300);
        b.rectPad({0, 0, 299, 299});
        b.drilledHole({30, 30}, 1);
        b.drilledHole({260, 30}, 1);
        InspectArgs args;
        args.reportCapacity = c.capacity;
        args.checkHoles = true;
        InspectRun run(b, args);
        for (int k = 0; k < 3; ++k) run.candidateAt({100.0 + 40 * k, 150});
        // The image shows material where the CAD has its holes: both missing.
        for (int y = 25; y <= 35; ++y)
            for (int x = 25; x <= 35; ++x) run.img.at(x, y) = run.img.at(x + 230, y) = 255;
        ASSERT_EQ(runWith(run, reportEvery(7)), c.candidateReports + c.holeReports);
        for (int k = 0; k < c.candidateReports; ++k) EXPECT_EQ(run.reports[k].code, 7);
        for (int k = 0; k < c.holeReports; ++k)
            EXPECT_EQ(run.reports[c.candidateReports + k].code, 12);
        EXPECT_EQ(run.reports[c.candidateReports + c.holeReports].code, -7) << "guard band";
    }
}

// A later candidate is dropped when its squared distance from the report is below the squared
// radius. Each difference is cut to a whole number first. With a report offset of 3 the centre is
// (103, 100), so (105, 100) is only 2 away and goes.
TEST(InspectDriver, SuppressionAroundAReport) {
    struct Case {
        const char* name;
        int radius;
        float imgX, imgY;
        int reportDx;
        bool removed;
    };
    const Case cases[] = {
        {"(104.9, 102.9): 4 and 2, 20 < 25", 5, 104.9f, 102.9f, 0, true},
        {"(105, 100): 25 is not below 25", 5, 105.0f, 100.0f, 0, false},
        {"(95.1, 97.1): truncated toward zero, -4 and -2", 5, 95.1f, 97.1f, 0, true},
        {"same place", 5, 100, 100, 0, true},
        {"suppression off", 0, 100, 100, 0, false},
        {"the report offset moves the centre", 5, 105.0f, 100.0f, 3, true},
        {"a radius whose square needs 64 bits", 70000, 140, 140, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneBuilder b(300, 300);
        b.rectPad({0, 0, 299, 299});
        InspectArgs args;
        args.suppressRadius = c.radius;
        InspectRun run(b, args);
        run.candidate({100, 100}, {100, 100}).candidate({c.imgX, c.imgY}, {c.imgX, c.imgY});
        auto cascade = [&](const InspectContext&, CandidateState& s) {
            s.reportDx = c.reportDx;
            return CascadeOutcome::report(7);
        };
        // The cascade reports every candidate it sees, so a count of 1 means the second was
        // dropped before its turn.
        EXPECT_EQ(runWith(run, cascade), c.removed ? 1 : 2);
    }
}

TEST(InspectDriver, ARemovedSlotTakesTheLastCandidateWhichIsExaminedNext) {
    SceneBuilder b(300, 300);
    b.rectPad({0, 0, 299, 299});
    InspectArgs args;
    args.suppressRadius = 5;
    InspectRun run(b, args);
    run.candidate({100, 100}, {100, 100});      // before the reporting one: never removed
    run.candidate({101, 101}, {100, 100});      // reports
    run.candidate({0, 0}, {104.9f, 102.9f});    // removed
    run.candidate({1, 1}, {105.0f, 100.0f});    // kept
    run.candidate({2, 2}, {200, 200});          // moves into slot 2
    // Tags each record with its first slot, so that the order after the run shows which records
    // were moved.
    for (size_t k = 0; k < run.candidates.size(); ++k) run.candidates[k].reserved = float(k);
    std::vector<int> seen;
    auto cascade = [&](const InspectContext&, CandidateState& s) {
        seen.push_back(s.cadX);
        return s.cadX == 101 ? CascadeOutcome::report(7) : CascadeOutcome::noReport();
    };
    EXPECT_EQ(runWith(run, cascade), 1);
    // Entries are CAD x values. Slot 1 reports and slot 2 is dropped, so the last record, with CAD
    // x 2, is seen there before the one in slot 3.
    EXPECT_EQ(seen, (std::vector<int>{100, 101, 2, 1}));
    const float order[] = {0, 1, 4, 3, 4};  // the last slot keeps its old content
    for (int k = 0; k < 5; ++k) EXPECT_EQ(run.candidates[size_t(k)].reserved, order[k]) << k;
    EXPECT_EQ(run.candidates[2].imgX, 200.0f);
}

TEST(SuppressNearbyCandidates, UnrepresentableDifferencesKeepTheirCandidate) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CandidatePair c[] = {{0, 0, nan, 100, 0}, {0, 0, 100, 1e30f, 0}, {0, 0, 101, 101, 0}};
    // Only the third entry, 1 and 1 away, is removed. The result is the number of candidates left,
    // and as the removed one was last, the other two keep their slots.
    EXPECT_EQ(tarvik::suppressNearbyCandidates(c, 0, 3, 100, 100, 5), 2);
    EXPECT_TRUE(std::isnan(c[0].imgX));
    EXPECT_EQ(c[1].imgY, 1e30f);
}

// A re-centred candidate passes through the border test again with its moved points and the
// recentred flag kept, but with score and report offset reset.
TEST(InspectDriver, ReCentringRestartsAtTheBorderTestWithFreshState) {
    SceneBuilder b(300, 300);
    b.rectPad({0, 0, 299, 299});
    InspectRun run(b);
    run.candidate({150, 150}, {150, 150});
    run.candidate({60, 60}, {58, 150});  // moved to 46: fails the border test
    std::vector<CandidateState> seen;
    auto cascade = [&](const InspectContext&, CandidateState& s) {
        seen.push_back(s);
        // Ends the cycle: without this check the cascade would ask for another move on each visit,
        // until the point failed the border test.
        if (s.recentred) return CascadeOutcome::report(7);
        s.imgX -= 12;
        s.cadX -= 12;
        s.score = 3.0f;
        s.reportDx = 9;
        s.recentred = true;
        return CascadeOutcome::recentre();
    };
    EXPECT_EQ(runWith(run, cascade), 1);
    // Two visits for the first candidate and one for the second, whose move from 58 to 46 puts it
    // below the limit of 47, so it is dropped without a report.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[1].recentred);
    EXPECT_EQ(seen[1].imgX, 138);
    EXPECT_EQ(seen[1].cadX, 138);
    EXPECT_EQ(seen[1].score, 0.0f);
    EXPECT_EQ(seen[1].reportDx, 0);
    EXPECT_FALSE(seen[2].recentred) << "a new candidate starts without the flag";
    // The offset of 9 set on the first visit must not leak into the report, or this would be 147.
    EXPECT_EQ(run.reports[0].imgX, 138);
    EXPECT_EQ(run.reports[0].cadX, 138);
}

}  // namespace
