// findSuspectedFlaws end to end on synthetic boards: registration of exact
// crops, local tile shifts, flaws that must give records where they are, and
// the masks and background codes that keep records away.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "tarvik/fixtures/sample_board.h"
#include "tarvik/fixtures/scene_builder.h"

namespace {

using scene::Pt;
using scene::Rect;
using scene::SceneBuilder;
using scene::SuspectSearchParams;
using scene::SuspectSearchRun;

constexpr int kCad = scene::kSampleCadSide, kImg = scene::kSampleImageSide;

TEST(SuspectSearchScenes, ExactCropRegistersWithoutRecords) {
    SceneBuilder b = scene::sampleBoardInWindow(75, 48);
    SuspectSearchRun run(b);
    const scene::Gray before = run.img;
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.origin[0], 75);
    EXPECT_EQ(run.origin[1], 48);
    EXPECT_GT(run.score, 0.999f);
    for (const TileOffset& t : run.grid.tiles) {
        EXPECT_EQ(t.dx, 0);
        EXPECT_EQ(t.dy, 0);
    }
    // The CAD outline comes back drawn into the image with 128, and nothing else changes.
    const scene::Gray cad = b.cad();
    int outline = 0;
    for (int y = 1; y < kImg - 1; ++y)
        for (int x = 1; x < kImg - 1; ++x) {
            auto material = [&](int dx, int dy) { return cad.at(75 + x + dx, 48 + y + dy) != 0; };
            const bool edge = material(0, 0) && (!material(-1, 0) || !material(1, 0) ||
                                                 !material(0, -1) || !material(0, 1));
            outline += edge;
            ASSERT_EQ(run.img.at(x, y), edge ? 128 : before.at(x, y)) << x << ", " << y;
        }
    EXPECT_GT(outline, 1000);
}

// With 1000 or fewer material pixels there is no coarse search: the
// full-scale search alone reaches 14 px from the centred position.
TEST(SuspectSearchScenes, FewMaterialPixelsRegisterOnlyNearTheCentre) {
    const int centred = (kCad - kImg) / 2;
    for (int offset : {-14, -5, 0, 9, 14, 20}) {
        SCOPED_TRACE(offset);
        const int ox = centred + offset, oy = centred - offset / 2;
        SuspectSearchRun run(scene::sparseBoardInWindow(ox, oy));
        int material = 0;
        for (uint8_t p : run.img.pixels) material += p != 0;
        ASSERT_LE(material, 1000);
        run.run();
        if (std::abs(offset) <= 14) {
            EXPECT_EQ(run.origin[0], ox);
            EXPECT_EQ(run.origin[1], oy);
        } else {
            EXPECT_NE(run.origin[0], ox);
            EXPECT_LE(std::abs(run.origin[0] - centred), 14);
        }
    }
}

TEST(SuspectSearchScenes, ThreePixelShiftInOneTileGivesThatTilesCorrection) {
    // Mode 2: tiles are searched with 10 rows of margin. Tile (2, 1) covers
    // image columns 96..143 and rows 48..95; its only feature, a pad, lies
    // where no other tile's enlarged rectangle reaches, and nothing else is
    // drawn within its own.
    const int o = 60;
    SceneBuilder b(kCad, kCad);
    scene::drawSampleBoard(b, {o + 4, o + 4, o + 75, o + kImg - 5});
    scene::drawSampleBoard(b, {o + 164, o + 4, o + kImg - 5, o + kImg - 5});
    scene::drawSampleBoard(b, {o + 76, o + 110, o + 163, o + kImg - 5});
    b.roundPad({o + 117.0, o + 72.0}, 5);
    b.imageWindow(o, o, kImg, kImg);
    b.shiftRegion({96, 48, 143, 95}, 3, 0);
    SuspectSearchParams p;
    p.mode = 2;
    SuspectSearchRun run(b, p);
    run.run();
    EXPECT_EQ(run.origin[0], o);
    EXPECT_EQ(run.origin[1], o);
    for (int k = 0; k < 25; ++k) {
        SCOPED_TRACE(k);
        const TileOffset want = k == 2 + 5 * 1 ? TileOffset{-3, 0} : TileOffset{0, 0};
        EXPECT_EQ(run.grid.tiles[k].dx, want.dx);
        EXPECT_EQ(run.grid.tiles[k].dy, want.dy);
    }
}

// A board with two parallel tracks across its middle (image rows 108 and
// 132, 8 px wide, 16 px apart) between two halves of the sample board.
struct TrackBoard {
    static constexpr int kOrigin = 60;
    SceneBuilder b{kCad, kCad};
    int upper, lower, pad;

    TrackBoard() {
        const int o = kOrigin;
        scene::drawSampleBoard(b, {o + 4, o + 4, o + kImg - 5, o + 85});
        scene::drawSampleBoard(b, {o + 4, o + 155, o + kImg - 5, o + kImg - 5});
        upper = b.line(at(20, 108), at(220, 108), 8);
        lower = b.line(at(20, 132), at(220, 132), 8);
        pad = b.roundPad(at(180, 120), 4);
        b.imageWindow(o, o, kImg, kImg);
    }
    // A point given in image coordinates, in CAD coordinates.
    static Pt at(double x, double y) { return {x + kOrigin, y + kOrigin}; }
};

TEST(SuspectSearchScenes, FlawsGiveRecordsAtTheFlaw) {
    struct Case {
        const char* name;
        std::function<void(TrackBoard&)> draw;
        Rect where;  // image coordinates
    };
    const Case cases[] = {
        {"open: the upper track cut",
         [](TrackBoard& t) { t.b.open(TrackBoard::at(120, 100), TrackBoard::at(120, 116), 8); },
         {114, 102, 126, 114}},
        {"short between the tracks",
         [](TrackBoard& t) {
             t.b.shortCircuit(TrackBoard::at(120, 108), TrackBoard::at(120, 132), 5);
         },
         {116, 110, 124, 130}},
        {"extra blob between the tracks",
         [](TrackBoard& t) { t.b.extraBlob(TrackBoard::at(150, 120), 4); },
         {145, 115, 155, 125}},
        {"pinhole in the upper track",
         [](TrackBoard& t) { t.b.pinhole(TrackBoard::at(70, 108), 2); },
         {66, 104, 74, 112}},
        {"nick in the lower track",
         [](TrackBoard& t) { t.b.nick(TrackBoard::at(100, 128), 3); },
         {96, 124, 104, 132}},
        {"narrowed upper track",
         [](TrackBoard& t) { t.b.lineWidth(t.upper, 4); },
         {50, 102, 190, 114}},
        {"widened lower track",
         [](TrackBoard& t) { t.b.lineWidth(t.lower, 16); },
         {50, 122, 190, 142}},
        {"missing pad between the tracks",
         [](TrackBoard& t) { t.b.missing(t.pad); },
         {175, 115, 185, 125}},
        {"protrusion on the upper track",
         [](TrackBoard& t) { t.b.protrusion(TrackBoard::at(90, 113), 4); },
         {85, 110, 95, 118}},
        {"notch in the lower track",
         [](TrackBoard& t) {
             t.b.notch({60 + 80, 60 + 127, 60 + 86, 60 + 131});
         },
         {78, 125, 88, 133}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackBoard t;
        c.draw(t);
        SuspectSearchRun run(t.b);
        run.run();
        EXPECT_EQ(run.origin[0], TrackBoard::kOrigin);
        EXPECT_EQ(run.origin[1], TrackBoard::kOrigin);
        EXPECT_GE(run.recordsNear(c.where, 3), 1);
        EXPECT_EQ(run.recordsNear(c.where, 3), run.count) << "records away from the flaw";
    }
}

// The extra blob between the tracks, kept from the records by the CAD mask,
// a special zone, or background codes within the veto square.
TEST(SuspectSearchScenes, MasksAndBackgroundZonesKeepRecordsAway) {
    const Rect blob{145, 115, 155, 125};
    // A zone just right of the blob, between the tracks (image coordinates).
    const Rect besideBlob{60 + 156, 60 + 117, 60 + 160, 60 + 123};
    struct Case {
        const char* name;
        std::function<void(TrackBoard&)> draw;
        std::function<void(SuspectSearchRun&)> setUp;
        bool recorded;
    };
    const Case cases[] = {
        {"nothing in the way", nullptr, nullptr, true},
        {"CAD mask over the blob", nullptr,
         [](SuspectSearchRun& r) {
             for (int y = 60 + 110; y <= 60 + 130; ++y)
                 for (int x = 60 + 140; x <= 60 + 160; ++x) r.cadMask.at(x, y) = 255;
         },
         false},
        {"special zone over the blob",
         [](TrackBoard& t) {
             t.b.zone({60 + 146, 60 + 116, 60 + 154, 60 + 124}, 152);
         },
         nullptr, false},
        {"150 beside the blob, veto square 10", [&](TrackBoard& t) { t.b.zone(besideBlob, 150); },
         [](SuspectSearchRun& r) { r.params.vetoHalfSize = 10; }, false},
        {"150 beside the blob, no veto square", [&](TrackBoard& t) { t.b.zone(besideBlob, 150); },
         nullptr, true},
        {"150 beyond the veto square of 2", [&](TrackBoard& t) { t.b.zone(besideBlob, 150); },
         [](SuspectSearchRun& r) { r.params.vetoHalfSize = 2; }, true},
        {"151 beside the blob, vetoOn151 false", [&](TrackBoard& t) { t.b.zone(besideBlob, 151); },
         [](SuspectSearchRun& r) { r.params.vetoHalfSize = 10; }, true},
        {"151 beside the blob, vetoOn151 true", [&](TrackBoard& t) { t.b.zone(besideBlob, 151); },
         [](SuspectSearchRun& r) {
             r.params.vetoHalfSize = 10;
             r.params.vetoOn151 = true;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackBoard t;
        t.b.extraBlob(TrackBoard::at(150, 120), 4);
        if (c.draw) c.draw(t);
        SuspectSearchRun run(t.b);
        if (c.setUp) c.setUp(run);
        run.run();
        EXPECT_EQ(run.origin[0], TrackBoard::kOrigin);
        EXPECT_EQ(run.recordsNear(blob, 3) > 0, c.recorded);
        EXPECT_EQ(run.recordsNear(blob, 3), run.count);
    }
}

TEST(SuspectSearchScenes, CapacityAndAMissingGridKeepTheRegistration) {
    // Capacity 5 holds no record: the search stops at its first suspect,
    // with origin, score and the grid written.
    TrackBoard t;
    t.b.extraBlob(TrackBoard::at(150, 120), 4);
    SuspectSearchParams small;
    small.capacity = 5;
    SuspectSearchRun full(t.b, small);
    EXPECT_EQ(full.run(), 0);
    EXPECT_EQ(full.origin[0], TrackBoard::kOrigin);
    EXPECT_GT(full.score, 0.99f);

    // Without a grid the passes still use the tile corrections: a shifted
    // region gives the same records either way.
    SceneBuilder b = scene::sampleBoardInWindow(60, 60);
    b.shiftRegion({100, 100, 180, 180}, 2, 1);
    b.extraBlob({60 + 70, 60 + 170}, 5).extraBlob({60 + 150, 60 + 140}, 5);
    SuspectSearchRun withGrid(b);
    withGrid.run();
    ASSERT_NE(withGrid.count, 0);
    bool corrected = false;
    for (const TileOffset& tile : withGrid.grid.tiles) corrected |= tile.dx != 0 || tile.dy != 0;
    ASSERT_TRUE(corrected);
    SuspectSearchRun noGrid(b);
    std::vector<SuspectRecord> records(size_t(noGrid.params.capacity / 6));
    const int n = ::findSuspectedFlaws(noGrid.cad.data(), noGrid.cadMask.data(), kCad, kCad, kCad,
                                       noGrid.img.data(), noGrid.imgMask.data(), kImg, kImg, kImg,
                                       3, 50, 0.8f, noGrid.origin, &noGrid.score, 10, 50, -1, false,
                                       records.data(), noGrid.params.capacity, nullptr, false, 0);
    ASSERT_EQ(n, withGrid.count);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(records[size_t(i)].imgX, withGrid.records[size_t(i)].imgX);
        EXPECT_EQ(records[size_t(i)].cadY, withGrid.records[size_t(i)].cadY);
    }
}

}  // namespace
