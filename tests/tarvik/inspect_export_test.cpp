// inspect through its export, with the library's own candidate checks: the
// CAD corrections, the drilled-hole check and the argument checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "tarvik.h"
#include "tarvik/fixtures/scene_builder.h"

namespace {

using scene::InspectArgs;
using scene::InspectRun;
using scene::Rect;
using scene::SceneBuilder;
using testing_support::Gray;

// Drives the exported inspect call on small drawn scenes and compares its count, its reports and
// the CAD image it hands back with exact values. The hole tests go through InspectRun and repaint
// run.cad and run.img after the scene is built, so that the pixels in a hole's window are known
// one by one. Two InspectExport tests call ::inspect themselves, because they pass counts, strides
// and null pointers that do not match the buffers behind them. A drilled hole is the one finding
// planted there, so a count of 1 comes from the hole check.
constexpr uint8_t kLine = 170, kNetwork = 255, kHole = 154, kPad = 160;

// A plus-shaped line network, which the line correction recodes to 255.
void drawLineNetwork(SceneBuilder& b, double cx, double cy) {
    // Each arm reaches 120 pixels from the centre. Around (200, 200) the network spans 80 to 320
    // both ways, which is why tests may probe (310, 200) and put a candidate at (150, 200).
    b.line({cx - 120, cy}, {cx + 120, cy}, 14);
    b.line({cx, cy - 120}, {cx, cy + 120}, 14);
}

struct HoleCase {
    const char* name;
    HoleRecord hole;
    // Top left corner of the window after the origins and the tile offset are taken off. It is
    // compared only when a report is expected; in the other rows it matters just for placing
    // zeros.
    int ix, iy;  // where the hole's window lies in the test image
    bool reported;
    int zeros = 0;  // of the window's 154 pixels, how many face 0 in the test image
    int cadSide = 200, imgWidth = 200, imgHeight = 200;
    int originX = 0, originY = 0;
    int32_t holeOriginX = 0, holeOriginY = 0;
    const TileOffsetGrid* grid = nullptr;
};

// The fill is a large offset on purpose: if the check read another tile than the listed one, the
// reported image position would be off by about 50 pixels or the window would leave the image.
TileOffsetGrid grid(TileOffset fill, std::initializer_list<std::pair<int, TileOffset>> tiles) {
    TileOffsetGrid g;
    for (TileOffset& t : g.tiles) t = fill;
    for (const auto& [k, t] : tiles) g.tiles[k] = t;
    return g;
}

TEST(InspectDrilledHoles, HoleTable) {
    const int32_t big = std::numeric_limits<int32_t>::max();
    // With 200 / 5 = 40 pixel cells, the hole at (100, 100) falls in column 2, row 2, so tile 2 *
    // 5 + 2 = 12. The offset is subtracted: 99 - 3 = 96 and 99 + 4 = 103.
    const TileOffsetGrid hisTile = grid({50, 50}, {{12, {3, -4}}});
    // On a 104 pixel image a cell is 104 / 5 = 20 wide, so x = 102 would give column 5, which is
    // held at 4. Row 51 / 20 = 2 makes it tile 14, and the window starts at 101 - 1 = 100.
    const TileOffsetGrid column4 = grid({50, 50}, {{14, {1, 0}}});
    // A 4 pixel image gives cells of 4 / 5 = 0, which must not be divided by. Tile 0 moves the
    // window from column 2 to column 0.
    const TileOffsetGrid tile0 = grid({-50, -50}, {{0, {2, 0}}});
    // The border rows pin a strict limit: in a 200 wide image a window ending at 198 is checked,
    // one ending at 199 is not. In the radius 70 row the 120 window covers 80 to 199 of a 201 wide
    // image and just fits.
    const HoleCase cases[] = {
        {.name = "9 pixels of 154, 2 facing 0: 2 < 9 / 4 fails",
         .hole = {0, 100, 100, 1}, .ix = 99, .iy = 99, .reported = false, .zeros = 2},
        {.name = "9 pixels of 154, 1 facing 0: missing",
         .hole = {0, 100, 100, 1}, .ix = 99, .iy = 99, .reported = true, .zeros = 1},
        {.name = "kind 11 is skipped",
         .hole = {11, 100, 100, 1}, .ix = 99, .iy = 99, .reported = false},
        {.name = "kind 12 is skipped",
         .hole = {12, 100, 100, 1}, .ix = 99, .iy = 99, .reported = false},
        {.name = "kind 3 is checked",
         .hole = {3, 100, 100, 1}, .ix = 99, .iy = 99, .reported = true},
        {.name = "the hole origin", .hole = {0, 130, 80, 1}, .ix = 99, .iy = 99, .reported = true,
         .holeOriginX = 30, .holeOriginY = -20},
        {.name = "the image origin", .hole = {0, 100, 100, 1}, .ix = 79, .iy = 89, .reported = true,
         .originX = 20, .originY = 10},
        {.name = "corner left of the CAD",
         .hole = {0, 0, 50, 1}, .ix = 0, .iy = 0, .reported = false},
        {.name = "window ending on the image's last column",
         .hole = {0, 198, 100, 1}, .ix = 197, .iy = 99, .reported = false},
        {.name = "window ending one column before",
         .hole = {0, 197, 100, 1}, .ix = 196, .iy = 99, .reported = true},
        {.name = "radius 70: a 120 window at (x - 70, y - 70)",
         .hole = {0, 150, 150, 70}, .ix = 80, .iy = 80, .reported = true,
         .cadSide = 300, .imgWidth = 201, .imgHeight = 201},
        {.name = "the offsets of the hole's tile",
         .hole = {0, 100, 100, 1}, .ix = 96, .iy = 103, .reported = true, .grid = &hisTile},
        {.name = "last partial tile column uses column 4",
         .hole = {0, 102, 51, 1}, .ix = 100, .iy = 50, .reported = true,
         .imgWidth = 104, .imgHeight = 104, .grid = &column4},
        {.name = "cells of size 0 on a 4x4 image: tile 0",
         .hole = {0, 3, 1, 1}, .ix = 0, .iy = 0, .reported = true,
         .imgWidth = 4, .imgHeight = 4, .grid = &tile0},
        {.name = "negative radius: no window", .hole = {0, 100, 100, -1}, .ix = 99, .iy = 99,
         .reported = false},
        {.name = "positions past the int32 range", .hole = {0, big, big, 1}, .ix = 0, .iy = 0,
         .reported = false, .holeOriginX = -5, .holeOriginY = -5},
        {.name = "a radius of 2^31 - 1", .hole = {0, 100, 100, big}, .ix = 0, .iy = 0,
         .reported = false},
    };
    for (const HoleCase& c : cases) {
        SCOPED_TRACE(c.name);
        SceneBuilder b(c.cadSide, c.cadSide);
        b.imageWindow(c.originX, c.originY, c.imgWidth, c.imgHeight);
        InspectArgs args;
        args.checkHoles = true;
        args.useTileOffsets = c.grid != nullptr;
        if (c.grid) args.tileOffsets = *c.grid;
        InspectRun run(b, args);
        run.holes = {c.hole};
        run.holeOrigin[0] = c.holeOriginX;
        run.holeOrigin[1] = c.holeOriginY;
        // Worked out in 64 bits, since the row past the int32 range gives 2^31 - 1 + 5, which
        // would overflow an int.
        const int64_t hx = int64_t(c.hole.x) - c.holeOriginX;
        const int64_t hy = int64_t(c.hole.y) - c.holeOriginY;
        const int64_t r = c.hole.r, last = c.cadSide - 1;
        // Paints the hole as a square of 154, clipped to the CAD. A radius of 1 gives the 9 pixels
        // the first rows count with, a negative radius paints nothing, and the huge radius covers
        // the whole CAD without a long loop.
        for (int64_t y = std::max<int64_t>(hy - r, 0); y <= std::min(hy + r, last); ++y)
            for (int64_t x = std::max<int64_t>(hx - r, 0); x <= std::min(hx + r, last); ++x)
                run.cad.at(int(x), int(y)) = kHole;
        // With 255 everywhere no 154 pixel faces an opening, so the hole counts as missing unless
        // zeros puts some back. Those go along the window's top row, and 9 / 4 is 2 in integers:
        // one zero still reports, two do not.
        for (uint8_t& v : run.img.pixels) v = 255;
        for (int k = 0; k < c.zeros; ++k) run.img.at(c.ix + k, c.iy) = 0;

        // An ASSERT, because reports[0] is read next and would not exist after a count of 0.
        ASSERT_EQ(run.run(), c.reported ? 1 : 0);
        if (!c.reported) continue;
        const FlawReport& rep = run.reports[0];
        EXPECT_EQ(rep.code, 12);
        EXPECT_EQ(rep.score, 0);
        EXPECT_EQ(rep.cadX, hx);
        EXPECT_EQ(rep.cadY, hy);
        // The centre is the window's corner plus the full radius, even where the window is cut to
        // 120 pixels: 80 + 70 = 150 in the radius 70 row.
        EXPECT_EQ(rep.imgX, c.ix + r);
        EXPECT_EQ(rep.imgY, c.iy + r);
        EXPECT_EQ(rep.extra, 0);
    }
}

TEST(InspectDrilledHoles, AWindowPastTheCadEdgeSeesNoStale154) {
    // The first hole fills the CAD window with 154; the second one's window
    // lies mostly right of the CAD, where nothing may be left of the first.
    SceneBuilder b(200, 200);
    // The image is 20 columns wider than the CAD, so that the second window, columns 199 to 201,
    // lies inside the image and is not skipped for that reason.
    b.imageWindow(0, 0, 220, 200);
    InspectArgs args;
    args.checkHoles = true;
    InspectRun run(b, args);
    // Only column 199 of the second window is on the CAD. Were columns 200 and 201 left at 154
    // from the first hole, their 6 pixels would all face 255, 0 < 6 / 4 would hold, and the count
    // would be 2.
    run.holes = {{0, 100, 100, 1}, {0, 200, 100, 1}};
    for (int y = 99; y <= 101; ++y)
        for (int x = 99; x <= 101; ++x) run.cad.at(x, y) = kHole;
    for (uint8_t& v : run.img.pixels) v = 255;
    ASSERT_EQ(run.run(), 1);
    EXPECT_EQ(run.reports[0].cadX, 100);
}

TEST(InspectDrilledHoles, OnlyWhenAskedFor) {
    SceneBuilder b(200, 200);
    b.drilledHole({100, 100}, 3);
    InspectArgs args;
    InspectRun run(b, args);
    for (uint8_t& v : run.img.pixels) v = 255;
    EXPECT_EQ(run.run(), 0);
    // The same run is repeated with only this setting changed, so the hole that went unreported
    // before is what the second count shows.
    run.args.checkHoles = true;
    EXPECT_EQ(run.run(), 1);
}

TEST(InspectExport, WithoutCandidatesTheCorrectionsAndTheHoleCheckStillRun) {
    for (int candidateCount : {0, -3}) {
        SCOPED_TRACE(candidateCount);
        SceneBuilder b(400, 400);
        b.rectPad({300, 185, 340, 215});  // the network's right arm ends in it
        b.rectPad({100, 280, 140, 320});
        drawLineNetwork(b, 200, 200);
        b.line({60, 300}, {120, 300}, 6);  // a plain line into the second pad
        b.drilledHole({40, 40}, 3);
        InspectArgs args;
        args.checkHoles = true;
        InspectRun run(b, args);
        // Covers the drilled hole in the test image, which makes it the one report expected below.
        for (int y = 30; y <= 50; ++y)
            for (int x = 30; x <= 50; ++x) run.img.at(x, y) = 255;
        // The buffer does hold a candidate, while the count passed is 0 or -3, so the count alone
        // must decide that there are none.
        run.candidateAt({200, 200});
        // Room for two records, though the call is told 7, which is one record of seven ints.
        run.reports.resize(2);
        const int count =
            ::inspect(run.cad.data(), nullptr, 400, 400, 400, run.img.data(), 400, 400, 400, 0, 0,
                      run.args.params.data(), 35, run.candidates.data(), candidateCount, 0, 0,
                      run.reports.data(), 7, nullptr, false, nullptr, 0, run.holeOrigin,
                      run.holes.data(), 1, 1, run.args.limits);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(run.cad.at(200, 200), kNetwork) << "the host gets its CAD image back corrected";
        EXPECT_EQ(run.cad.at(310, 200), kNetwork) << "recoded before the pads take their lines";
        EXPECT_EQ(run.cad.at(110, 300), kPad) << "the pad correction ran";
        // Left of the pad, which starts at x = 100, and not part of the network, so neither
        // correction may touch it.
        EXPECT_EQ(run.cad.at(80, 300), kLine);
    }
}

// One export call whose arguments a case may spoil.
struct ExportCall {
    Gray cad, img;
    std::vector<float> params = InspectArgs().params;
    // On a clean stretch of the network, where the candidate checks find nothing.
    std::vector<CandidatePair> candidates{{150, 200, 150, 200, 0}};
    // The value -7 marks records the call has not written; the table test looks for it just behind
    // the last report.
    std::vector<FlawReport> reports =
        std::vector<FlawReport>(4, FlawReport{-7, -7, -7, -7, -7, -7, -7});
    std::vector<HoleRecord> holes{{0, 40, 40, 1}};
    int32_t limits[5] = {};
    int32_t holeOrigin[2] = {0, 0};
    // These pointers lead into the struct's own members, so an ExportCall must be used where it
    // was built: a copy would still point into the first one.
    uint8_t* cadData;
    const uint8_t* imgData;
    int cadWidth = 400, cadStride = 400, imgWidth = 400, imgStride = 400;
    const float* paramData;
    int candidateCount = 1;
    CandidatePair* candidateData;
    FlawReport* reportData;
    // Counted in ints, seven to a report, so 28 is room for the four records above.
    int reportCapacity = 28;
    const float* widthTable = nullptr;
    int widthTableCount = 0;
    const int32_t* limitData = limits;
    const int32_t* holeOriginData = holeOrigin;
    const HoleRecord* holeData;

    ExportCall() {
        SceneBuilder b(400, 400);
        drawLineNetwork(b, 200, 200);
        b.drilledHole({40, 40}, 1);
        cad = b.cad();
        img = b.image();
        // Hides the hole at (40, 40) in the image, which gives the call as given its count of 1.
        for (int y = 35; y <= 45; ++y)
            for (int x = 35; x <= 45; ++x) img.at(x, y) = 255;
        cadData = cad.data();
        imgData = img.data();
        paramData = params.data();
        candidateData = candidates.data();
        reportData = reports.data();
        holeData = holes.data();
    }
    int call() {
        return ::inspect(cadData, nullptr, cadWidth, cadStride, 400, imgData, imgWidth, imgStride,
                         400, 0, 0, paramData, 35, candidateData, candidateCount, 5, 0, reportData,
                         reportCapacity,
                         nullptr, true, widthTable, widthTableCount, holeOriginData, holeData, 1, 1,
                         limitData);
    }
};

TEST(InspectExport, ArgumentTable) {
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, so a spoiler can change
        // nothing but the call it is handed.
        void (*spoil)(ExportCall&);
        int result;
        // Tells a refused call from one that ran and found nothing: both return 0, but a refused
        // one must leave the CAD as it was.
        bool corrected;
    };
    const Case cases[] = {
        {"as given", [](ExportCall&) {}, 1, true},
        {"null CAD", [](ExportCall& c) { c.cadData = nullptr; }, 0, false},
        {"null test image", [](ExportCall& c) { c.imgData = nullptr; }, 0, false},
        {"CAD stride below its width", [](ExportCall& c) { c.cadStride = 399; }, 0, false},
        {"test image 0 wide", [](ExportCall& c) { c.imgWidth = 0; }, 0, false},
        {"test image stride below its width", [](ExportCall& c) { c.imgStride = 300; }, 0, false},
        {"null candidates with a count", [](ExportCall& c) { c.candidateData = nullptr; }, 0,
         false},
        {"null reports with room for one",
         [](ExportCall& c) {
             c.reportData = nullptr;
             c.reportCapacity = 7;
         },
         0, false},
        {"null reports without room",
         [](ExportCall& c) {
             c.reportData = nullptr;
             // 6 / 7 is no whole record, so the null pointer is never needed and the call goes
             // ahead.
             c.reportCapacity = 6;
         },
         0, true},
        {"null candidates without a count",
         [](ExportCall& c) {
             c.candidateData = nullptr;
             c.candidateCount = 0;
         },
         1, true},
        {"null limits and hole origin read as zeros",
         [](ExportCall& c) {
             c.limitData = nullptr;
             c.holeOriginData = nullptr;
         },
         1, true},
        {"null params read as zeros", [](ExportCall& c) { c.paramData = nullptr; }, 1, true},
        {"null width table with a count", [](ExportCall& c) { c.widthTableCount = 3; }, 1, true},
        {"null hole list: no hole check", [](ExportCall& c) { c.holeData = nullptr; }, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, since the call recodes the CAD image and writes into the
        // reports.
        ExportCall call;
        c.spoil(call);
        EXPECT_EQ(call.call(), c.result);
        EXPECT_EQ(call.cad.at(200, 200), c.corrected ? kNetwork : kLine);
        EXPECT_EQ(call.reports[size_t(c.result)].code, -7) << "nothing past the count";
    }
}

}  // namespace
