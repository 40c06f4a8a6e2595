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

constexpr uint8_t kLine = 170, kNetwork = 255, kHole = 154;

// A plus-shaped line network, which the line correction recodes to 255.
void drawLineNetwork(SceneBuilder& b, double cx, double cy) {
    b.line({cx - 120, cy}, {cx + 120, cy}, 14);
    b.line({cx, cy - 120}, {cx, cy + 120}, 14);
}

struct HoleCase {
    const char* name;
    int cadSide, imgWidth, imgHeight;
    int originX, originY;
    int32_t holeOriginX, holeOriginY;
    HoleRecord hole;
    int ix, iy;  // where the hole's window lies in the test image
    int zeros;   // of the window's 154 pixels, how many face 0 in the test image
    bool reported;
    TileOffsetGrid grid;  // used when any tile is non-zero
};

TileOffsetGrid grid(TileOffset fill, std::initializer_list<std::pair<int, TileOffset>> tiles) {
    TileOffsetGrid g;
    for (TileOffset& t : g.tiles) t = fill;
    for (const auto& [k, t] : tiles) g.tiles[k] = t;
    return g;
}

TEST(InspectDrilledHoles, HoleTable) {
    const int32_t big = std::numeric_limits<int32_t>::max();
    const TileOffsetGrid none{};
    const HoleCase cases[] = {
        {"9 pixels of 154, 2 facing 0: 2 < 9 / 4 fails", 200, 200, 200, 0, 0, 0, 0, {0, 100, 100, 1}, 99, 99, 2, false, none},
        {"9 pixels of 154, 1 facing 0: missing", 200, 200, 200, 0, 0, 0, 0, {0, 100, 100, 1}, 99, 99, 1, true, none},
        {"kind 11 is skipped", 200, 200, 200, 0, 0, 0, 0, {11, 100, 100, 1}, 99, 99, 0, false, none},
        {"kind 12 is skipped", 200, 200, 200, 0, 0, 0, 0, {12, 100, 100, 1}, 99, 99, 0, false, none},
        {"kind 3 is checked", 200, 200, 200, 0, 0, 0, 0, {3, 100, 100, 1}, 99, 99, 0, true, none},
        {"the hole origin", 200, 200, 200, 0, 0, 30, -20, {0, 130, 80, 1}, 99, 99, 0, true, none},
        {"the image origin", 200, 200, 200, 20, 10, 0, 0, {0, 100, 100, 1}, 79, 89, 0, true, none},
        {"corner left of the CAD", 200, 200, 200, 0, 0, 0, 0, {0, 0, 50, 1}, 0, 0, 0, false, none},
        {"window ending on the image's last column", 200, 200, 200, 0, 0, 0, 0, {0, 198, 100, 1}, 197, 99, 0, false, none},
        {"window ending one column before", 200, 200, 200, 0, 0, 0, 0, {0, 197, 100, 1}, 196, 99, 0, true, none},
        {"radius 70: a 120 window at (x - 70, y - 70)", 300, 201, 201, 0, 0, 0, 0, {0, 150, 150, 70}, 80, 80, 0, true, none},
        {"the offsets of the hole's tile", 200, 200, 200, 0, 0, 0, 0, {0, 100, 100, 1}, 96, 103, 0, true,
         grid({50, 50}, {{12, {3, -4}}})},
        {"last partial tile column uses column 4", 200, 104, 104, 0, 0, 0, 0, {0, 102, 51, 1}, 100, 50, 0, true,
         grid({50, 50}, {{14, {1, 0}}})},
        {"cells of size 0 on a 4x4 image: tile 0", 200, 4, 4, 0, 0, 0, 0, {0, 3, 1, 1}, 0, 0, 0, true,
         grid({-50, -50}, {{0, {2, 0}}})},
        {"negative radius: no window", 200, 200, 200, 0, 0, 0, 0, {0, 100, 100, -1}, 99, 99, 0, false, none},
        {"positions past the int32 range", 200, 200, 200, 0, 0, -5, -5, {0, big, big, 1}, 0, 0, 0, false, none},
        {"a radius of 2^31 - 1", 200, 200, 200, 0, 0, 0, 0, {0, 100, 100, big}, 0, 0, 0, false, none},
    };
    for (const HoleCase& c : cases) {
        SCOPED_TRACE(c.name);
        SceneBuilder b(c.cadSide, c.cadSide);
        b.imageWindow(c.originX, c.originY, c.imgWidth, c.imgHeight);
        InspectArgs args;
        args.checkHoles = true;
        bool tiles = false;
        for (const TileOffset& t : c.grid.tiles) tiles |= t.dx != 0 || t.dy != 0;
        args.useTileOffsets = tiles;
        args.tileOffsets = c.grid;
        InspectRun run(b, args);
        run.holes = {c.hole};
        run.holeOrigin[0] = c.holeOriginX;
        run.holeOrigin[1] = c.holeOriginY;
        const int64_t hx = int64_t(c.hole.x) - c.holeOriginX, hy = int64_t(c.hole.y) - c.holeOriginY;
        const int64_t r = c.hole.r;
        for (int64_t y = std::max<int64_t>(hy - r, 0); y <= std::min<int64_t>(hy + r, c.cadSide - 1); ++y)
            for (int64_t x = std::max<int64_t>(hx - r, 0); x <= std::min<int64_t>(hx + r, c.cadSide - 1); ++x)
                run.cad.at(int(x), int(y)) = kHole;
        for (uint8_t& v : run.img.pixels) v = 255;
        for (int k = 0; k < c.zeros; ++k) run.img.at(c.ix + k, c.iy) = 0;

        ASSERT_EQ(run.run(), c.reported ? 1 : 0);
        if (!c.reported) continue;
        const FlawReport& rep = run.reports[0];
        EXPECT_EQ(rep.code, 12);
        EXPECT_EQ(rep.score, 0);
        EXPECT_EQ(rep.cadX, hx);
        EXPECT_EQ(rep.cadY, hy);
        EXPECT_EQ(rep.imgX, c.ix + r);
        EXPECT_EQ(rep.imgY, c.iy + r);
        EXPECT_EQ(rep.extra, 0);
    }
}

TEST(InspectDrilledHoles, AWindowPastTheCadEdgeSeesNoStale154) {
    // The first hole fills the CAD window with 154; the second one's window
    // lies mostly right of the CAD, where nothing may be left of the first.
    SceneBuilder b(200, 200);
    b.imageWindow(0, 0, 220, 200);
    InspectArgs args;
    args.checkHoles = true;
    InspectRun run(b, args);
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
    run.args.checkHoles = true;
    EXPECT_EQ(run.run(), 1);
}

TEST(InspectExport, WithoutCandidatesTheCorrectionsAndTheHoleCheckStillRun) {
    for (int candidateCount : {0, -3}) {
        SCOPED_TRACE(candidateCount);
        SceneBuilder b(400, 400);
        drawLineNetwork(b, 200, 200);
        b.drilledHole({40, 40}, 3);
        InspectArgs args;
        args.checkHoles = true;
        InspectRun run(b, args);
        for (int y = 30; y <= 50; ++y)
            for (int x = 30; x <= 50; ++x) run.img.at(x, y) = 255;
        run.candidateAt({200, 200});
        run.reports.resize(2);
        const int count = ::inspect(run.cad.data(), nullptr, 400, 400, 400, run.img.data(), 400, 400, 400, 0,
                                    0, run.args.params.data(), 35, run.candidates.data(), candidateCount, 0,
                                    0, run.reports.data(), 7, nullptr, false, nullptr, 0, run.holeOrigin,
                                    run.holes.data(), 1, 1, run.args.limits);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(run.cad.at(200, 200), kNetwork) << "the host gets its CAD image back corrected";
        EXPECT_EQ(run.cad.at(320, 200), kNetwork);
    }
}

// One export call whose arguments a case may spoil.
struct ExportCall {
    Gray cad, img;
    std::vector<float> params = InspectArgs().params;
    std::vector<CandidatePair> candidates{{100, 100, 100, 100, 0}};
    std::vector<FlawReport> reports = std::vector<FlawReport>(4, FlawReport{-7, -7, -7, -7, -7, -7, -7});
    std::vector<HoleRecord> holes{{0, 40, 40, 1}};
    int32_t limits[5] = {};
    int32_t holeOrigin[2] = {0, 0};
    uint8_t* cadData;
    const uint8_t* imgData;
    int cadWidth = 400, cadStride = 400, imgWidth = 400, imgStride = 400;
    const float* paramData;
    int candidateCount = 1;
    CandidatePair* candidateData;
    FlawReport* reportData;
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
        return ::inspect(cadData, nullptr, cadWidth, cadStride, 400, imgData, imgWidth, imgStride, 400, 0, 0,
                         paramData, 35, candidateData, candidateCount, 5, 0, reportData, reportCapacity,
                         nullptr, true, widthTable, widthTableCount, holeOriginData, holeData, 1, 1,
                         limitData);
    }
};

TEST(InspectExport, ArgumentTable) {
    struct Case {
        const char* name;
        void (*spoil)(ExportCall&);
        int result;
        bool corrected;
    };
    const Case cases[] = {
        {"as given", [](ExportCall&) {}, 1, true},
        {"null CAD", [](ExportCall& c) { c.cadData = nullptr; }, 0, false},
        {"null test image", [](ExportCall& c) { c.imgData = nullptr; }, 0, false},
        {"CAD stride below its width", [](ExportCall& c) { c.cadStride = 399; }, 0, false},
        {"test image 0 wide", [](ExportCall& c) { c.imgWidth = 0; }, 0, false},
        {"test image stride below its width", [](ExportCall& c) { c.imgStride = 300; }, 0, false},
        {"null candidates with a count", [](ExportCall& c) { c.candidateData = nullptr; }, 0, false},
        {"null reports with room for one", [](ExportCall& c) { c.reportData = nullptr; c.reportCapacity = 7; }, 0, false},
        {"null reports without room", [](ExportCall& c) { c.reportData = nullptr; c.reportCapacity = 6; }, 0, true},
        {"null candidates without a count", [](ExportCall& c) { c.candidateData = nullptr; c.candidateCount = 0; }, 1, true},
        {"null limits and hole origin read as zeros", [](ExportCall& c) { c.limitData = nullptr; c.holeOriginData = nullptr; }, 1, true},
        {"null params read as zeros", [](ExportCall& c) { c.paramData = nullptr; }, 1, true},
        {"null width table with a count", [](ExportCall& c) { c.widthTableCount = 3; }, 1, true},
        {"null hole list: no hole check", [](ExportCall& c) { c.holeData = nullptr; }, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportCall call;
        c.spoil(call);
        EXPECT_EQ(call.call(), c.result);
        EXPECT_EQ(call.cad.at(200, 200), c.corrected ? kNetwork : kLine);
        EXPECT_EQ(call.reports[size_t(c.result)].code, -7) << "nothing past the count";
    }
}

}  // namespace
