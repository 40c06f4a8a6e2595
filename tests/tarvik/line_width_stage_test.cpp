/*
 * Runs the whole line-width stage on drawn windows and checks its verdict, the candidate fields it
 * writes and the buffers it leaves behind. A scene holds drawings and settings; the runner places
 * the CAD codes in a board, fills the work memory as the stage expects to find it, calls the stage
 * and copies the buffers out. The cases cover the path from the image line's evenness, through the
 * choice of the CAD line and its direction, to width and clearance codes. Two further tests look
 * at the third scratch window, which tells how far the stage got.
 */
#include "inspection/inspect/line_width/stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "fixtures/scene_builder.h"
#include "imaging/thinning.h"
#include "inspection/inspect/inspect_settings.h"
#include "inspection/inspect/work_memory.h"
#include "inspection/records.h"
#include "region_sketch.h"

namespace {

using region_sketch::box;
using region_sketch::Gray;
using region_sketch::plane;
using region_sketch::stroke;
using tarvik::CandidateState;
using tarvik::LineWidthVerdict;
using Kind = LineWidthVerdict::Kind;
using enum tarvik::InspectParam;
using enum tarvik::InspectLimit;

using Draw = std::function<void(Gray&)>;

// The stage's inputs drawn in window coordinates: the CAD window in codes
// (written into a CAD image where the candidate's window lies), the image
// window, and the image piece nearest the centre (the image itself unless
// given), which becomes the image skeleton in S2.
struct StageScene {
    // These are functions, not images, so a case can be listed cheaply and drawn afresh by the
    // runner.
    Draw cad;
    Draw image;
    Draw piece;
    // Set together with the offset by the call that moves the CAD window; the runner hands both to
    // the candidate.
    bool centreMaterial = false;
    int dx = 0, dy = 0;
    scene::InspectArgs args;

    StageScene(Draw c, Draw i) : cad(std::move(c)), image(std::move(i)) {}
    StageScene& nearestPiece(Draw p) { return piece = std::move(p), *this; }
    // The CAD window moved onto the image by the alignment offset.
    StageScene& cadMovedBy(int x, int y) { return centreMaterial = true, dx = x, dy = y, *this; }
    // The calls return the scene itself, so a case can be written as one chained expression.
    StageScene& param(scene::InspectParam k, float v) { return args.param(k, v), *this; }
    StageScene& limit(scene::InspectLimit k, int32_t v) { return args.limit(k, v), *this; }
};

struct StageRun {
    LineWidthVerdict verdict;
    CandidateState candidate;
    // The first two hold the windows as handed to the stage, the third the scratch window as the
    // stage left it.
    Gray cadWindow = plane(120), imageWindow = plane(120), s3 = plane(120);
    bool windowsKept = false;  // the CAD and image windows as they were
};

Gray viewOf(const uint8_t* window) {
    Gray g = plane(120);
    // The copy has no bound but the window size, which therefore must not exceed the 120x120 bytes
    // of the target.
    std::copy(window, window + tarvik::kWindowBytes, g.data());
    return g;
}

StageRun runStage(const StageScene& s) {
    StageRun run;
    CandidateState& c = run.candidate;
    c.cadX = 150;
    c.cadY = 140;
    c.centreMaterial = s.centreMaterial;
    c.dx = s.dx;
    c.dy = s.dy;
    c.featureClass = tarvik::kClassLine;
    // Start values the stage would not leave by chance: the table later expects the score to equal
    // the verdict's and both report offsets to be 0, which shows that the stage wrote them.
    c.score = -1.0f;
    c.reportDx = 7;
    c.reportDy = -3;

    Gray codes = plane(120);
    s.cad(codes);
    Gray board(300, 300, 300);
    // The window's top left corner in the board. With no offset the candidate (150, 140) gives
    // (90, 80), so the window covers columns 90..209 and rows 80..199, leaving room in the 300x300
    // board for a small shift.
    const int left = c.cadX - 60 + c.ox(), top = c.cadY - 60 + c.oy();
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) {
            const uint8_t v = codes.at(x, y);
            // The board receives the codes and the window their black-and-white form, from the
            // same pixel, so a class look-up at the right place meets the line drawn there.
            board.at(left + x, top + y) = v;
            run.cadWindow.at(x, y) = v == 0 || v == 150 || v == 151 ? 0 : 255;
        }
    s.image(run.imageWindow);
    Gray piece = plane(120);
    (s.piece ? s.piece : s.image)(piece);

    tarvik::InspectCall call;
    // The call carries plain pointers into the board, the run and the scene, which must all stay
    // alive until the stage has returned.
    call.cad = board.data();
    call.cadWidth = call.cadStride = call.cadHeight = 300;
    call.img = run.imageWindow.data();
    call.imgWidth = call.imgStride = call.imgHeight = 120;
    call.params = s.args.params.data();
    call.paramCount = int(s.args.params.size());
    call.limits = s.args.limits;
    call.widthTable = s.args.widthTable.data();
    call.widthTableCount = int(s.args.widthTable.size() / 9);
    // Settings are derived from the call, so its parameters, limits and width table have to be
    // filled in first.
    const tarvik::InspectSettings settings = tarvik::deriveInspectSettings(call);
    tarvik::InspectWorkMemory memory;
    std::copy(run.cadWindow.pixels.begin(), run.cadWindow.pixels.end(), memory.cadWindow());
    std::copy(run.imageWindow.pixels.begin(), run.imageWindow.pixels.end(), memory.imageWindow());
    // The second scratch window must arrive already thinned, while the third gets the CAD window
    // as it is, since the stage does that thinning itself.
    std::copy(piece.pixels.begin(), piece.pixels.end(), memory.scratchWindow(2));
    imaging::thinBinaryGray8(memory.scratchWindow(2), 120, 120, 120);
    std::copy(run.cadWindow.pixels.begin(), run.cadWindow.pixels.end(), memory.scratchWindow(3));

    run.verdict = tarvik::runLineWidthStage(
        {call, settings, memory}, {memory.scratchWindow(2), memory.scratchWindow(3)}, c);
    // The comparison takes the work memory after the call against the copies made before it, so a
    // stage that thins or paints in the wrong window is noticed.
    run.windowsKept = viewOf(memory.cadWindow()).pixels == run.cadWindow.pixels &&
                      viewOf(memory.imageWindow()).pixels == run.imageWindow.pixels;
    run.s3 = viewOf(memory.scratchWindow(3));
    return run;
}

// Bands across the whole window, of rows first..last or of columns.
Draw rows(int first, int last, uint8_t v) {
    // Captured by value, because the drawing runs after this function has returned and its
    // arguments are gone.
    return [=](Gray& g) { box(g, 0, first, 119, last, v); };
}
Draw columns(int first, int last, uint8_t v) {
    return [=](Gray& g) { box(g, first, 0, last, 119, v); };
}
Draw both(Draw a, Draw b) {
    // The second drawing goes on top, so where the two overlap its value wins.
    return [=](Gray& g) {
        a(g);
        b(g);
    };
}

LineWidthVerdict reports(int code, float score) { return {Kind::kReport, code, score}; }
const LineWidthVerdict kNoReport{Kind::kNoReport};
const LineWidthVerdict kNoDecision{Kind::kNoDecision};

TEST(LineWidthStage, CaseTable) {
    // A CAD line of code 170 on rows 55..64, with a neighbouring line 12 rows
    // above it on rows 31..42. The neighbour's code is 160 on columns 30..54,
    // so a class look-up 10 or 20 columns left of its edge's midpoint
    // (x 59.3) meets a pad.
    const Draw cadWithNeighbour = [](Gray& g) {
        box(g, 0, 55, 119, 64, 170);
        box(g, 0, 31, 119, 42, 170);
        // Drawn last, since it has to overwrite part of the neighbour's line code.
        box(g, 30, 31, 54, 42, 160);
    };
    // Also passed as the nearest piece in the clearance cases: their image holds two lines, and
    // the skeleton should come from the central one alone.
    const Draw line10 = rows(55, 64, 255);
    const Draw imageWithNeighbourAt8 = both(line10, rows(35, 46, 255));
    // A branch leaving the CAD line upwards 10 pixels right of the centre.
    const Draw cadWithBranch = both(rows(55, 64, 170), [](Gray& g) { box(g, 70, 0, 79, 64, 170); });
    // Both strokes follow the same diagonal, so their widths compare directly. Their stepped edges
    // make the measured ratio about 0.244 instead of 3/10, hence the wider tolerance of that case.
    const Draw diagonal10 = [](Gray& g) { stroke(g, 0, 0, 119, 119, 10, 170); };
    const Draw diagonal13 = [](Gray& g) { stroke(g, 0, 0, 119, 119, 13, 255); };
    // Two arms, one from the left and one from above, meeting in the square 55..64 around the
    // centre.
    const Draw cadCorner = [](Gray& g) {
        box(g, 40, 55, 64, 64, 170);
        box(g, 55, 40, 64, 64, 170);
    };
    struct Case {
        const char* name;
        StageScene s;
        LineWidthVerdict expected;
        float tolerance = 1e-6f;
    };
    // With the branch, a tolerance of 100 percent lifts 0.2 to 0.4, above the measured 0.3, while
    // 40 percent gives 0.28 and the code stays. In the nearest-line case the centre row 60 is
    // closer to the CAD line on rows 64..77, 14 wide; measuring that one against the image's 10
    // would give a narrowing of 4/14, so no report proves that the line on rows 40..49 was taken.
    // Thresholds of 0 in the no-decision cases make a wrongly made measurement likely to show as a
    // code.
    const Case cases[] = {
        {"horizontal, 10 wide in the CAD and 13 in the image, kLineWidening 0.2: 220",
         StageScene(rows(55, 64, 170), rows(54, 66, 255)).param(kLineWidening, 0.2f),
         reports(220, 0.3f)},
        {"7 wide in the image, kLineNarrowing 0.2, kThinCadWidth 5: 221",
         StageScene(rows(55, 64, 170), rows(57, 63, 255))
             .param(kLineNarrowing, 0.2f)
             .limit(kThinCadWidth, 5),
         reports(221, 0.3f)},
        {"vertical, 10 and 13",
         StageScene(columns(55, 64, 170), columns(54, 66, 255)).param(kLineWidening, 0.2f),
         reports(220, 0.3f)},
        {"45 degrees, 10 and 13, across the direction of the CAD skeleton",
         StageScene(diagonal10, diagonal13).param(kLineWidening, 0.2f), reports(220, 0.244f),
         0.01f},
        {"equal widths and a clearance of 12 narrowed to 8, kClearanceNarrowing 0.25: 23",
         StageScene(cadWithNeighbour, imageWithNeighbourAt8)
             .nearestPiece(line10)
             .param(kClearanceNarrowing, 0.25f),
         reports(23, 1.0f / 3.0f)},
        {"the same with the CAD window moved onto the image by (10, 0): the neighbour's class "
         "is looked up where the window was cut",
         StageScene(cadWithNeighbour, imageWithNeighbourAt8)
             .nearestPiece(line10)
             .cadMovedBy(10, 0)
             .param(kClearanceNarrowing, 0.25f),
         reports(23, 1.0f / 3.0f)},
        {"a clearance of 12 narrowed to 10: no code, the candidate ends",
         StageScene(cadWithNeighbour, both(line10, rows(33, 44, 255)))
             .nearestPiece(line10)
             .param(kClearanceNarrowing, 0.25f),
         kNoReport},
        {"the neighbour is a pad: no clearance, the candidate ends",
         StageScene(both(rows(55, 64, 170), rows(31, 42, 160)), imageWithNeighbourAt8)
             .nearestPiece(line10)
             .param(kClearanceNarrowing, 0.0f),
         kNoReport},
        {"a bend in the CAD skeleton lifts kLineWidening 0.2 by kWidthTolerancePercent 100: "
         "no code",
         StageScene(cadWithBranch, rows(54, 66, 255))
             .param(kLineWidening, 0.2f)
             .limit(kWidthTolerancePercent, 100),
         kNoReport},
        {"the same bend with kWidthTolerancePercent 40: 0.3 is above 0.2 x 1.4",
         StageScene(cadWithBranch, rows(54, 66, 255))
             .param(kLineWidening, 0.2f)
             .limit(kWidthTolerancePercent, 40),
         reports(220, 0.3f)},
        {"the CAD line measured is the one nearest the image's line, not the centre",
         StageScene(both(rows(40, 49, 170), rows(64, 77, 170)), rows(40, 49, 255))
             .param(kLineWidening, 0.0f)
             .param(kLineNarrowing, 0.0f),
         kNoReport},
        {"the image line's half-width grows from 5 to 7 in the central square: no decision",
         StageScene(rows(55, 64, 170), both(line10, [](Gray& g) { box(g, 60, 53, 119, 66, 255); }))
             .param(kLineWidening, 0.0f)
             .param(kLineNarrowing, 0.0f),
         kNoDecision},
        {"half-widths 5 and 6 differ by the least tolerance, 1: the stage measures at the "
         "centre, on the narrow part, and finds it sound",
         StageScene(rows(55, 64, 170), both(line10, [](Gray& g) { box(g, 64, 55, 119, 66, 255); }))
             .param(kLineWidening, 0.1f),
         kNoReport},
        {"no image skeleton in the central square: no decision",
         StageScene(rows(55, 64, 170), rows(5, 14, 255))
             .param(kLineWidening, 0.0f)
             .param(kLineNarrowing, 0.0f),
         kNoDecision},
        {"an oblique image line over a CAD corner, which has no clean direction: no decision",
         StageScene(cadCorner, [](Gray& g) { stroke(g, 0, 0, 119, 119, 10, 255); })
             .param(kLineWidening, 0.0f)
             .param(kLineNarrowing, 0.0f),
         kNoDecision},
        {"no line in the CAD window: no CAD width, no decision",
         StageScene([](Gray&) {}, rows(54, 66, 255))
             .param(kLineWidening, 0.0f)
             .param(kLineNarrowing, 0.0f),
         kNoDecision},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StageRun run = runStage(c.s);
        EXPECT_EQ(run.verdict.kind, c.expected.kind);
        // Checked before the early exit below, so it covers the cases without a report as well.
        EXPECT_TRUE(run.windowsKept);
        if (c.expected.kind != Kind::kReport) continue;
        EXPECT_EQ(run.verdict.code, c.expected.code);
        EXPECT_NEAR(run.verdict.score, c.expected.score, c.tolerance);
        EXPECT_EQ(run.candidate.score, run.verdict.score);
        // The candidate came in with 7 and -3 here.
        EXPECT_EQ(run.candidate.reportDx, 0);
        EXPECT_EQ(run.candidate.reportDy, 0);
    }
}

TEST(LineWidthStage, ReportsTheRatioAsScoreAndLeavesTheCadSkeletonInS3) {
    const StageRun run =
        runStage(StageScene(rows(55, 64, 170), rows(54, 66, 255)).param(kLineWidening, 0.2f));
    ASSERT_EQ(run.verdict.kind, Kind::kReport);
    // The ratio is reported in hundredths: 0.3 becomes 30.
    EXPECT_EQ(tarvik::reportScore(run.candidate.score), 30);
    // A copy, because the thinning works in place and the run's window is the reference input.
    // Equality with the third scratch window shows that the skeleton is left there whole.
    Gray skeleton = run.cadWindow;
    imaging::thinBinaryGray8(skeleton.data(), 120, 120, 120);
    EXPECT_EQ(run.s3.pixels, skeleton.pixels);
}

TEST(LineWidthStage, AnUnevenImageLineLeavesS3AsItWas) {
    // The image line is 10 wide left of column 60 and 14 wide from there on. The scratch window
    // still holding the unthinned CAD window shows that the unevenness ends the stage before the
    // CAD skeleton is made.
    const StageRun run = runStage(StageScene(
        rows(55, 64, 170), both(rows(55, 64, 255), [](Gray& g) { box(g, 60, 53, 119, 66, 255); })));
    EXPECT_EQ(run.verdict.kind, Kind::kNoDecision);
    EXPECT_EQ(run.s3.pixels, run.cadWindow.pixels);
}

}  // namespace
