// The registration of the suspected-flaw search: its score functions, the
// candidate map, the coarse search on reduced maps and the clamps.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "inspection/suspect_search/candidate_map.h"
#include "inspection/suspect_search/coarse_registration.h"
#include "inspection/suspect_search/full_scale_registration.h"
#include "inspection/suspect_search/registration_scores.h"
#include "support/gray_image.h"

namespace {

using namespace tarvik;
using testing_support::Gray;

constexpr double kCube = 16581375.0;

TEST(SuspectSearchScores, TemplateNotStrictlyInsideScoresZero) {
    Gray img(20, 20, 20, 7), tpl(10, 10, 10, 7), zeros(10, 10, 10);
    bool few = true;
    // Centre 15: the corner at 10, and 10 + 10 reaches the width.
    for (auto [cx, cy] :
         {std::pair{15, 10}, std::pair{10, 15}, std::pair{4, 10}, std::pair{10, 4}}) {
        SCOPED_TRACE(cx * 100 + cy);
        EXPECT_EQ(scoreMaskedTemplate(img.data(), zeros.data(), 20, 20, 20, tpl.data(),
                                      zeros.data(), 10, 10, 10, cx, cy),
                  0.0);
        EXPECT_EQ(scoreWeightedTemplate(img.data(), zeros.data(), 20, 20, 20, tpl.data(),
                                        zeros.data(), 10, 10, 10, cx, cy),
                  0.0);
        EXPECT_EQ(scoreQuadrants(img.data(), 20, 20, 20, tpl.data(), zeros.data(), 10, 10, 10, 10,
                                 cx, cy),
                  0.0);
        EXPECT_EQ(scoreCubedDifference(img.data(), zeros.data(), 20, 20, 20, tpl.data(), 10, 10, 10,
                                       cx, cy, &few),
                  0.0);
        EXPECT_FALSE(few);
    }
    EXPECT_EQ(
        scoreQuadrants(img.data(), 20, 20, 20, tpl.data(), zeros.data(), 10, 10, 10, 10, 14, 14),
        1.0);
}

TEST(SuspectSearchScores, MaskedTemplateTerms) {
    // A 4x4 template over a 10x10 image at corner (3, 3): samples (0,0),
    // (2,0), (0,2), (2,2).
    Gray img(10, 10, 10, 100), flag(10, 10, 10), tpl(4, 4, 4, 100), mask(4, 4, 4);
    img.at(3, 3) = 164;  // d = 64 at sample (0, 0)
    img.at(5, 3) = 20;   // d = 80 at sample (2, 0), where the template is masked
    mask.at(2, 0) = 1;
    img.at(3, 5) = 0;  // d = 100 at (0, 2); the flag tolerates a shift
    flag.at(3, 5) = 255;
    tpl.at(1, 2) = 10;  // the nearest template value, d = 10 linear
    auto masked = [&] {
        return scoreMaskedTemplate(img.data(), flag.data(), 10, 10, 10, tpl.data(), mask.data(), 4,
                                   4, 4, 5, 5);
    };
    const double e = double(64.0f / 320.0f);
    const double term0 = e * e * e * e * e * e * e * e;
    const double term2 = double(10.0f / 320.0f);
    EXPECT_DOUBLE_EQ(masked(), 1.0 - (term0 + term2) / 16);
    // Flag 128 (an unmasked pad or line) forces the masked sample in.
    flag.at(5, 3) = 128;
    const double e1 = double(80.0f / 320.0f);
    EXPECT_DOUBLE_EQ(masked(), 1.0 - (term0 + e1 * e1 * e1 * e1 * e1 * e1 * e1 * e1 + term2) / 16);
    // With an empty mask the weighted score is the same score.
    mask.at(2, 0) = 0;
    flag.at(5, 3) = 0;
    EXPECT_EQ(scoreWeightedTemplate(img.data(), flag.data(), 10, 10, 10, tpl.data(), mask.data(), 4,
                                    4, 4, 5, 5),
              masked());
    // A fully masked template leaves every sample out of the weighted score.
    Gray full(4, 4, 4, 255);
    EXPECT_EQ(scoreWeightedTemplate(img.data(), flag.data(), 10, 10, 10, tpl.data(), full.data(), 4,
                                    4, 4, 5, 5),
              1.0);
}

// A 100x100 template over a flat image: quadrant q's samples differ by 10,
// 20 and 30 for q = 1, 2, 3 (quadrants of 11 or 9 sample columns and rows).
struct QuadrantScene {
    Gray img{110, 110, 110, 100}, tpl{100, 100, 100, 100}, mask{100, 100, 100};
    QuadrantScene() {
        for (int i = 0; i < 100; i += 5)
            for (int j = 0; j < 100; j += 5) {
                const int q = j / 51 + 2 * (i / 51);
                tpl.at(j, i) = uint8_t(100 + 10 * q);
            }
    }
    double score() {
        return scoreQuadrants(img.data(), 110, 110, 110, tpl.data(), mask.data(), 100, 100, 100,
                              100, 55, 55);
    }
};

TEST(SuspectSearchScores, QuadrantsOrderedWithSparseOnesBehind) {
    const double s1 = 1.0 - (99 * 1000.0 / 100) / kCube;
    const double s2 = 1.0 - (99 * 8000.0 / 100) / kCube;
    const double s3 = 1.0 - (81 * 27000.0 / 82) / kCube;
    QuadrantScene q;
    EXPECT_DOUBLE_EQ(q.score(), 0.6 * 1.0 + 0.3 * s1 + 0.07 * s2 + 0.03 * s3);
    // The top-left quadrant fully masked: 1.0 with no non-zero sample, moved behind.
    for (int i = 0; i <= 50; ++i)
        for (int j = 0; j <= 50; ++j) q.mask.at(j, i) = 1;
    EXPECT_DOUBLE_EQ(q.score(), 0.6 * s1 + 0.3 * s2 + 0.07 * s3 + 0.03 * 1.0);
}

TEST(SuspectSearchScores, CubedDifferenceCountsUnmaskedSamples) {
    // 20x20 image, 10x10 template at corner (5, 5): samples at 0 and 5.
    Gray img(20, 20, 20, 50), tpl(10, 10, 10, 40), mask(20, 20, 20, 1);
    struct Case {
        int unmasked;
        bool few;
    };
    for (const Case c : {Case{3, true}, Case{4, false}}) {
        SCOPED_TRACE(c.unmasked);
        // Unmask c.unmasked of the four sample pixels; with 4 of them the
        // count is 5, still fewer than 10.
        Gray m = mask;
        const std::pair<int, int> samples[4] = {{5, 5}, {10, 5}, {5, 10}, {10, 10}};
        for (int k = 0; k < c.unmasked; ++k) m.at(samples[k].first, samples[k].second) = 0;
        bool few = false;
        const double s = scoreCubedDifference(img.data(), m.data(), 20, 20, 20, tpl.data(), 10, 10,
                                              10, 10, 10, &few);
        EXPECT_TRUE(few);
        EXPECT_DOUBLE_EQ(s, 1.0 - (c.unmasked * 1000.0 / (c.unmasked + 1)) / kCube);
    }
    // A 50x50 template has 100 samples; 8 unmasked make a count of 9: few;
    // 9 unmasked make 10.
    Gray big(60, 60, 60, 50), btpl(50, 50, 50, 50);
    for (int unmasked : {8, 9}) {
        Gray m(60, 60, 60, 1);
        for (int k = 0; k < unmasked; ++k) m.at(5 + 5 * k, 5) = 0;
        bool few = false;
        EXPECT_EQ(scoreCubedDifference(big.data(), m.data(), 60, 60, 60, btpl.data(), 50, 50, 50,
                                       30, 30, &few),
                  1.0);
        EXPECT_EQ(few, unmasked == 8) << unmasked;
    }
}

TEST(SuspectSearchCandidateMap, EqualScoresAreKeptApart) {
    CandidateMap map;
    map.insert(0.5, {1, 1});
    map.insert(0.75, {2, 2});
    map.insert(0.5, {3, 3});
    map.insert(0.5, {4, 4});
    ASSERT_EQ(map.size(), 4u);
    EXPECT_EQ(map[0].at.dx, 2);
    EXPECT_EQ(map[1].at.dx, 1);
    EXPECT_EQ(map[1].key, 0.5);
    EXPECT_EQ(map[2].at.dx, 3);
    EXPECT_EQ(map[2].key, 0.5 + CandidateMap::kKeyStep);
    EXPECT_EQ(map[3].at.dx, 4);
    EXPECT_EQ(map[3].key, 0.5 + 2 * CandidateMap::kKeyStep);
    map.removeLast();
    EXPECT_EQ(map[map.size() - 1].at.dx, 3);
}

// Reduced maps for the coarse search: a 40x40 CAD map of random levels in
// 3x3 cells (so that scores fall off smoothly around the fit) and a 20x20
// image map cut from it at a chosen offset from the centre.
struct CoarseScene {
    std::vector<uint8_t> cad, flags, image, imageMask;
    ReducedMaps maps;

    CoarseScene(int dx, int dy) : cad(1600), flags(1600), image(400), imageMask(400) {
        std::mt19937 rng(7);
        const uint8_t levels[4] = {1, 80, 168, 255};
        std::vector<uint8_t> cells(14 * 14);
        for (uint8_t& v : cells) v = levels[rng() % 4];
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                cad[size_t(y) * 40 + x] = cells[size_t(y / 3) * 14 + x / 3];
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                image[size_t(y) * 20 + x] = cad[size_t(10 + dy + y) * 40 + 10 + dx + x];
        maps.cadWidth = maps.cadHeight = 40;
        maps.imageWidth = maps.imageHeight = 20;
        maps.cad = cad.data();
        maps.cadFlags = flags.data();
        maps.image = image.data();
        maps.imageMask = imageMask.data();
    }
};

TEST(SuspectSearchCoarse, RangeAndExits) {
    // Range: hx = 10 - 3 = 7; hy = 10 - 30 / 6 - 1 = 4, or 10 - 1 - 1 = 8 with vMargin 10.
    CoarseScene s(0, 0);
    EXPECT_EQ(coarseRange(s.maps, 30).hx, 7);
    EXPECT_EQ(coarseRange(s.maps, 30).hy, 4);
    EXPECT_EQ(coarseRange(s.maps, 10).hy, 8);
    struct Case {
        const char* name;
        int dx, dy;
        int64_t setCount;
        bool exhaustive;
        bool found;
        int wantX, wantY;
    };
    const Case cases[] = {
        {"1000 material pixels: no coarse search", 2, 2, 1000, false, false, 0, 0},
        {"1001 material pixels", 2, 2, 1001, false, true, 2, 2},
        {"odd offset, found by the 3x3 refinement", -5, 1, 5000, false, true, -5, 1},
        {"exhaustive: every position at step 1", -6, 3, 5000, true, true, -6, 3},
        {"best on the left edge is accepted", -7, 0, 5000, false, true, -7, 0},
        {"best on a corner is rejected", -7, 4, 5000, false, false, 0, 0},
        {"exhaustive corner is rejected too", 7, -4, 5000, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoarseScene scene(c.dx, c.dy);
        MapOffset at{99, 99};
        EXPECT_EQ(findCoarseOffset(scene.maps, c.setCount, 30, c.exhaustive, &at), c.found);
        if (c.found) {
            EXPECT_EQ(at.dx, c.wantX);
            EXPECT_EQ(at.dy, c.wantY);
        }
    }
}

TEST(SuspectSearchCoarse, FlatScoresOrAnEmptyRangeGiveNoResult) {
    CoarseScene flat(0, 0);
    std::fill(flat.cad.begin(), flat.cad.end(), 168);
    std::fill(flat.image.begin(), flat.image.end(), 168);
    MapOffset at;
    EXPECT_FALSE(findCoarseOffset(flat.maps, 5000, 30, false, &at));

    CoarseScene narrow(0, 0);
    narrow.maps.cadWidth = 25;  // hx = (25 - 20) / 2 - 3 < 0
    EXPECT_FALSE(findCoarseOffset(narrow.maps, 5000, 30, false, &at));
}

TEST(SuspectSearchCoarse, CorrelationCheckOnlyBelowAPerfectScore) {
    // A perfect fit skips the check and leaves the image-mask map as it is;
    // an imperfect one inverts it for the correlation.
    for (bool perfect : {true, false}) {
        SCOPED_TRACE(perfect);
        CoarseScene s(2, -2);
        if (!perfect) s.image[size_t(10) * 20 + 10] ^= 0x80;  // a sampled pixel
        MapOffset at;
        ASSERT_TRUE(findCoarseOffset(s.maps, 5000, 30, false, &at));
        EXPECT_EQ(at.dx, 2);
        EXPECT_EQ(at.dy, -2);
        EXPECT_EQ(s.imageMask[0], perfect ? 0 : 255);
    }
}

TEST(SuspectSearchClamp, CentreTable) {
    struct Case {
        const char* name;
        int cadW, cadH, imgW, imgH, vMargin, cx, cy;
        int wantCx, wantCy, originX, originY;
    };
    const Case cases[] = {
        {"inside stays", 300, 300, 200, 200, 30, 150, 150, 150, 150, 50, 50},
        {"left edge: cx - hw = 15 moves to hw + 16", 300, 300, 200, 200, 30, 115, 150, 116, 150, 16,
         50},
        {"top edge with vMargin 30", 300, 300, 200, 200, 30, 150, 130, 150, 131, 50, 31},
        {"top edge with vMargin 10", 300, 300, 200, 200, 10, 150, 110, 150, 111, 50, 11},
        {"right edge", 300, 300, 200, 200, 30, 184, 150, 183, 150, 83, 50},
        {"bottom edge", 300, 300, 200, 200, 30, 150, 169, 150, 168, 50, 68},
        {"20 px narrower: the right clamp wins", 200, 300, 180, 200, 30, 100, 150, 93, 150, 3, 50},
        {"odd widths truncate", 201, 300, 181, 200, 30, 100, 150, 93, 150, 2, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Registration r;
        r.halfWidth = c.imgW * 0.5;
        r.halfHeight = c.imgH * 0.5;
        r.centreX = c.cx;
        r.centreY = c.cy;
        clampCentre(c.cadW, c.cadH, c.vMargin, &r);
        EXPECT_EQ(r.centreX, c.wantCx);
        EXPECT_EQ(r.centreY, c.wantCy);
        EXPECT_EQ(int(r.centreX - r.halfWidth), c.originX);
        EXPECT_EQ(int(r.centreY - r.halfHeight), c.originY);
    }
}

}  // namespace
