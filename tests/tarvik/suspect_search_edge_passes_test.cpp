// The edge passes of the suspected-flaw search on planes drawn by the test:
// the order of the offset search, its stops, the pass ranges and skips, and
// the background veto.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "inspection/suspect_search/background_veto.h"
#include "inspection/suspect_search/edge_passes.h"
#include "inspection/suspect_search/settings.h"
#include "support/gray_image.h"

namespace {

using namespace tarvik;
using testing_support::Gray;

TEST(SuspectSearchEdgePasses, OffsetOrder) {
    const std::vector<std::pair<int, int>> want = {{0, 0},  {0, -1}, {0, 1},  {-1, 0}, {-1, -1},
                                                   {-1, 1}, {1, 0},  {1, -1}, {1, 1}};
    EXPECT_EQ(searchOffsets(1), want);
    const auto r3 = searchOffsets(3);
    ASSERT_EQ(r3.size(), 49u);
    EXPECT_EQ(r3[6], (std::pair<int, int>{0, 3}));
    EXPECT_EQ(r3[7], (std::pair<int, int>{-1, 0}));
    EXPECT_EQ(r3[48], (std::pair<int, int>{3, 3}));
}

// One search on 160x160 planes the test draws, over a 300x300 CAD of zeros,
// registered at origin (70, 70) with no tile corrections.
struct PassScene {
    static constexpr int kW = 160, kH = 160;
    Gray cad{300, 300, 300}, cadMask{300, 300, 300}, img{kW, kW, kH};
    Gray alignedCad{kW, kW, kH}, alignedMask{kW, kW, kH}, image{kW, kW, kH};
    Gray imageEdges{kW, kW, kH}, cadEdges{kW, kW, kH};
    std::vector<SuspectRecord> slots = std::vector<SuspectRecord>(100);
    SuspectSearchCall call;
    int radius = 1;
    float matchThreshold = 0.8f;
    int capacity = 600;

    std::vector<SuspectRecord> run() {
        call.cad = cad.data();
        call.cadMask = cadMask.data();
        call.cadWidth = call.cadStride = call.cadHeight = 300;
        call.img = img.data();
        call.imgMask = img.data();
        call.imgWidth = call.imgStride = kW;
        call.imgHeight = kH;
        call.radius = radius;
        call.margin = 50;
        call.matchThreshold = matchThreshold;
        call.records = slots.data();
        call.capacity = capacity;
        SuspectSearch search(call, deriveSearchSettings(call), 5000);
        search.registration.centreX = search.registration.centreY = 150;
        search.registration.origin[0] = search.registration.origin[1] = 70;
        EdgePlanes p;
        p.width = kW;
        p.height = kH;
        p.alignedCad = alignedCad.data();
        p.alignedMask = alignedMask.data();
        p.image = image.data();
        p.imageEdges = imageEdges.data();
        p.cadEdges = cadEdges.data();
        runBothPasses(search, p);
        return {slots.begin(), slots.begin() + search.records.size()};
    }
};

TEST(SuspectSearchEdgePasses, NoBoundaryTargetGivesAnUnmatchedRecord) {
    PassScene s;
    s.imageEdges.at(80, 90) = 255;
    s.alignedCad.at(84, 95) = 255;  // CAD material nearby, but no CAD edge
    const auto records = s.run();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].imgX, 80);
    EXPECT_EQ(records[0].imgY, 90);
    EXPECT_EQ(records[0].cadX, 150);  // 150 + (80 - 80)
    EXPECT_EQ(records[0].cadY, 160);
    EXPECT_EQ(records[0].score, 0);
    // An empty CAD patch scores matchThreshold - 0.01 instead, and its 15x15
    // block of image edges counts as handled.
    PassScene empty;
    empty.imageEdges.at(80, 90) = 255;
    empty.imageEdges.at(86, 96) = 255;
    const auto e = empty.run();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].score, 79);
    EXPECT_EQ(empty.imageEdges.at(86, 96), 200);
}

// A vertical CAD edge at column 60 under an image edge pixel at (60, 90):
// the image plane and the aligned CAD hold material from column 60 on, so
// every target on that column agrees fully unless CAD cells are flipped.
struct VerticalEdge : PassScene {
    VerticalEdge() {
        for (int y = 0; y < kH; ++y)
            for (int x = 60; x < kW; ++x) image.at(x, y) = alignedCad.at(x, y) = 255;
        for (int y = 1; y < kH - 1; ++y) cadEdges.at(60, y) = 200;
        imageEdges.at(60, 90) = 255;
    }
    // Flips n cells of the aligned CAD in row y, from column x on (the
    // windows of the column-60 targets span columns 53..67).
    void flip(int y, int n, int x = 53) {
        for (int k = 0; k < n; ++k) alignedCad.at(x + k, y) ^= 255;
    }
};

TEST(SuspectSearchEdgePasses, LaterOffsetsMustBeatTheBestByMoreThanOneHundredth) {
    struct Case {
        const char* name;
        int extraCells;  // flipped in row 97 from column 56: seen from (0, 0) and (0, +1) only
        int score, cadY;
    };
    // 39 flips in rows 88..90 lie in every window: (0, -1) agrees 162/201;
    // with 2 more (0, 0) agrees 160/201, 0.00995 less: (0, -1) does not win.
    // With 3 more the difference is 0.0149 and (0, -1) wins.
    const Case cases[] = {{"difference below 0.01", 2, 79, 160},
                          {"difference above 0.01", 3, 80, 159}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VerticalEdge s;
        s.matchThreshold = 0.9f;
        s.flip(88, 15);
        s.flip(89, 15);
        s.flip(90, 9);
        s.flip(97, c.extraCells, 56);
        const auto records = s.run();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].score, c.score);
        EXPECT_EQ(records[0].cadY, c.cadY);
    }
}

TEST(SuspectSearchEdgePasses, MaskedTargetsStopTheSearch) {
    // Masked at (0, 0): nothing was compared, no suspect.
    VerticalEdge first;
    first.flip(90, 15);  // every window agrees 186/201 < 0.95
    first.matchThreshold = 0.95f;
    first.alignedMask.at(60, 90) = 255;
    EXPECT_TRUE(first.run().empty());
    EXPECT_EQ(first.imageEdges.at(60, 90), 200) << "the pixel is handled";

    // Compared at (0, 0), then masked at (0, -1): a suspect with the (0, 0)
    // agreement. The target at (0, 0) clamped the CAD edges around it, the
    // masked one did not, so pass 2 visits only the latter's.
    VerticalEdge second;
    second.flip(90, 15);
    second.matchThreshold = 0.95f;
    second.alignedMask.at(60, 89) = 255;
    second.cadEdges.at(61, 91) = 255;
    second.cadEdges.at(61, 88) = 255;
    const auto records = second.run();
    ASSERT_GE(records.size(), 1u);
    EXPECT_EQ(records[0].imgY, 90);
    EXPECT_EQ(records[0].score, int(186.0f / 201.0f * 100.0f));
    EXPECT_EQ(second.cadEdges.at(61, 91), 200);
    EXPECT_EQ(second.cadEdges.at(61, 88), 0);

    // Without the mask the search goes on to (0, +1), which agrees no better.
    VerticalEdge open;
    open.flip(90, 15);
    open.matchThreshold = 0.95f;
    EXPECT_EQ(open.run().size(), 1u);
}

TEST(SuspectSearchEdgePasses, RangesAndTheSkipAfterASuspect) {
    PassScene s;
    s.alignedCad.at(56, 52) = 255;  // keeps the CAD patch at (50, 50) from being empty
    // Pass 1 visits columns m .. W - m - 2 of rows m .. H - m - 2.
    s.imageEdges.at(50, 50) = 255;
    s.imageEdges.at(109, 50) = 255;  // W - m - 1: never visited
    // Suspects at x: the next pixel examined is x + 8.
    s.imageEdges.at(60, 80) = 255;
    s.imageEdges.at(63, 80) = 255;
    s.imageEdges.at(67, 80) = 255;
    s.imageEdges.at(68, 80) = 255;
    s.alignedCad.at(64, 82) = 255;
    // Pass 2 visits columns m + 1 .. W - m - 1.
    s.cadEdges.at(50, 103) = 255;
    s.cadEdges.at(51, 100) = 255;
    s.cadEdges.at(109, 105) = 255;
    s.cadEdges.at(110, 102) = 255;
    s.run();
    EXPECT_EQ(s.imageEdges.at(50, 50), 200);
    EXPECT_EQ(s.imageEdges.at(109, 50), 255);
    EXPECT_EQ(s.imageEdges.at(60, 80), 200);
    EXPECT_EQ(s.imageEdges.at(63, 80), 255);
    EXPECT_EQ(s.imageEdges.at(67, 80), 255);
    EXPECT_EQ(s.imageEdges.at(68, 80), 200);
    EXPECT_EQ(s.cadEdges.at(50, 103), 255);
    EXPECT_EQ(s.cadEdges.at(51, 100), 0);
    EXPECT_EQ(s.cadEdges.at(109, 105), 0);
    EXPECT_EQ(s.cadEdges.at(110, 102), 255);
}

TEST(SuspectSearchEdgePasses, CapacityStopsAtTheFirstSuspectThatWouldNotFit) {
    struct Case {
        int capacity, records;
        bool pass2;
    };
    for (const Case c : {Case{5, 0, false}, Case{6, 1, false}, Case{12, 2, false},
                         Case{18, 3, false}, Case{24, 3, true}}) {
        SCOPED_TRACE(c.capacity);
        PassScene s;
        s.capacity = c.capacity;
        // Three unmatched suspects more than 50 px apart, and a CAD edge for
        // pass 2 (whose suspect, 40 px from one of them, makes no record).
        for (auto [x, y] : {std::pair{50, 50}, std::pair{105, 50}, std::pair{50, 105}}) {
            s.imageEdges.at(x, y) = 255;
            s.alignedCad.at(x + 3, y + 3) = 255;
        }
        s.cadEdges.at(90, 105) = 255;
        const auto records = s.run();
        EXPECT_EQ(int(records.size()), c.records);
        EXPECT_EQ(s.cadEdges.at(90, 105), c.pass2 ? 0 : 255);
    }
}

TEST(SuspectSearchVeto, SamplingTable) {
    Gray cad(40, 40, 30);
    struct Case {
        const char* name;
        int codeX, codeY;
        uint8_t code;
        int cadX, cadY, half;
        bool on151, vetoed;
    };
    const Case cases[] = {
        {"(5, 5) half 10 samples row and column 15", 15, 15, 150, 5, 5, 10, false, true},
        {"column 14 is not sampled", 14, 15, 150, 5, 5, 10, false, false},
        {"negative samples are skipped, 1 is sampled", 1, 1, 150, 5, 5, 10, false, true},
        {"0 is not sampled", 0, 0, 150, 5, 5, 10, false, false},
        {"beyond the square", 16, 5, 150, 5, 5, 10, false, false},
        {"half 0 samples the suspect's pixel only", 5, 5, 150, 5, 5, 0, false, true},
        {"a negative half samples nothing", 5, 5, 150, 5, 5, -1, false, false},
        {"151 without vetoOn151", 7, 7, 151, 5, 5, 2, false, false},
        {"151 with vetoOn151", 7, 7, 151, 5, 5, 2, true, true},
        {"other codes never veto", 7, 7, 152, 5, 5, 2, true, false},
        {"rows at the height end the scan", 39, 29, 150, 39, 29, 4, false, true},
        {"a suspect outside the CAD", 39, 29, 150, 41, 31, 2, false, true},
        {"a huge odd half from (5, 5) samples even columns", 2, 2, 150, 5, 5, INT_MAX, false, true},
        {"... and not odd ones", 3, 3, 150, 5, 5, INT_MAX, false, false},
        {"a huge even half samples odd columns", 3, 3, 150, 5, 5, INT_MAX - 1, false, true},
        {"far below a huge square", 3, 3, 150, INT_MIN, INT_MIN, INT_MAX, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gray g = cad;
        g.at(c.codeX, c.codeY) = c.code;
        EXPECT_EQ(isVetoedByBackground(g.data(), 40, 40, 30, c.cadX, c.cadY, c.half, c.on151),
                  c.vetoed);
    }
}

}  // namespace
