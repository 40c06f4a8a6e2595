// The library's stages against the plain reference: every output of the
// search bit for bit on a range of synthetic boards and settings, and the
// optimised pieces one by one on random data.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "base/cpu_features.h"
#include "inspection/suspect_search/binary_cad.h"
#include "inspection/suspect_search/image_cleaning.h"
#include "inspection/suspect_search/patch_agreement.h"
#include "inspection/suspect_search/registration_scores.h"
#include "inspection/suspect_search/sampled_scores.h"
#include "inspection/suspect_search/special_zones.h"
#include "tarvik/fixtures/sample_board.h"
#include "tarvik/fixtures/search_comparison.h"
#include "tarvik/reference/plain_suspect_search.h"

namespace {

using scene::Pt;
using scene::Rect;
using scene::SceneBuilder;
using scene::SuspectSearchParams;
using scene::SuspectSearchRun;
using testing_support::Gray;

// A board with every kind of feature and flaw the builder draws.
SceneBuilder busyBoard(int cad, int img, int originX, int originY) {
    // The CAD is square with side cad, while img sizes the square inspected window set at the end.
    // The two zones at column 0 keep fixed CAD coordinates; the other features added here move
    // with the window's corner.
    SceneBuilder b(cad, cad);
    scene::drawSampleBoard(b);
    // Offsets from the window's corner keep these features in view whichever origin a case picks.
    // The largest is 200, well inside the smallest window used with this board, which is 233
    // pixels wide.
    const double o = originX, p = originY;
    b.ring({o + 60, p + 60}, 14, 6);
    b.drilledHole({o + 60, p + 60}, 3);
    b.roundPad({o + 150, p + 90}, 9);
    b.drilledHole({o + 150, p + 90}, 4);
    b.network({{o + 20, p + 150}, {o + 70, p + 150}, {o + 70, p + 190}, {o + 110, p + 200}}, 5);
    b.zone({int(o) + 120, int(p) + 150, int(o) + 150, int(p) + 175}, 150);
    b.zone({int(o) + 160, int(p) + 20, int(o) + 185, int(p) + 40}, 151);
    b.zone({int(o) + 30, int(p) + 100, int(o) + 40, int(p) + 110}, 152);
    // Zone bounds include both ends, so x from 0 to 0 is a region one pixel wide.
    b.zone({0, 40, 0, 60}, 150);  // a region wholly in column 0
    b.zone({0, 70, 3, 75}, 170);  // one that reaches beyond it
    b.zone({int(o) + 90, int(p) + 40, int(o) + 100, int(p) + 46}, 99);  // another code
    b.zone({int(o) + 101, int(p) + 40, int(o) + 104, int(p) + 46}, 200);
    b.extraBlob({o + 180, p + 120}, 4)
        .nick({o + 100, p + 60}, 3)
        .shortCircuit({o + 60, p + 120}, {o + 80, p + 130}, 3);
    b.pinhole({o + 150, p + 95}, 2).notch({int(o) + 40, int(p) + 180, int(o) + 44, int(p) + 184});
    // The window does not close the builder: callers still add blobs, a shift or strides to the
    // returned board.
    b.imageWindow(originX, originY, img, img);
    return b;
}

// Runs one prepared search twice, through the library's stage table and through the plain one. The
// run is const and shared, so a difference can come only from the stages. The comparison yields
// text, which makes a failure say what differed.
void expectSameOutcome(const SuspectSearchRun& run) {
    const scene::SearchOutcome lib = scene::runWithStages(run, tarvik::kSuspectSearchStages);
    const scene::SearchOutcome plain = scene::runWithStages(run, reference::kPlainStages);
    EXPECT_EQ(scene::firstDifference(lib, plain), "");
}

TEST(SuspectSearchReference, SyntheticBoardsAgreeBitForBit) {
    // The board is a factory, so each scene is built only when its turn comes and under its own
    // trace name. setUp then changes parameters or masks on the finished run; a nullptr leaves the
    // defaults.
    struct Case {
        const char* name;
        std::function<SceneBuilder()> board;
        std::function<void(SuspectSearchRun&)> setUp;
    };
    const Case cases[] = {
        {"busy board", [] { return busyBoard(360, 240, 62, 57); }, nullptr},
        {"busy board shifted, mode 2, exhaustive",
         [] {
             SceneBuilder b = busyBoard(360, 240, 60, 60);
             b.shift(7, -5);
             return b;
         },
         [](SuspectSearchRun& r) {
             r.params.mode = 2;
             r.params.exhaustive = true;
         }},
        {"veto on 150 and 151, radius 10, wide distances",
         [] { return busyBoard(360, 240, 58, 61); },
         [](SuspectSearchRun& r) {
             r.params.vetoHalfSize = 7;
             r.params.vetoOn151 = true;
             r.params.radius = 10;
             r.params.mergeDistance = 25;
             r.params.nearDistance = 90;
         }},
        {"radius 1, a high threshold, masks", [] { return busyBoard(360, 240, 60, 60); },
         [](SuspectSearchRun& r) {
             r.params.radius = 1;
             r.params.matchThreshold = 0.93f;
             // This mask is in CAD coordinates and the next one in image coordinates. With the
             // window at (60, 60) the CAD rectangle corresponds to image columns 20 to 79 and rows
             // 90 to 139, beside the image mask that starts at column 100. The two use different
             // non-zero values, 255 and 1.
             for (int y = 150; y < 200; ++y)
                 for (int x = 80; x < 140; ++x) r.cadMask.at(x, y) = 255;
             for (int y = 20; y < 220; ++y)
                 for (int x = 100; x < 200; ++x) r.imgMask.at(x, y) = 1;
         }},
        {"noise: many records, small capacity",
         [] {
             SceneBuilder b = busyBoard(360, 240, 60, 60);
             std::mt19937 rng(5);
             for (int k = 0; k < 60; ++k)
                 b.extraBlob({60.0 + rng() % 240, 60.0 + rng() % 240}, 1 + rng() % 4);
             return b;
         },
         [](SuspectSearchRun& r) { r.params.capacity = 6 * 20 + 5; }},
        {"few material pixels: no coarse search",
         [] {
             // Two small pads and a short line stay below the 1001 material pixels from which
             // findCoarseOffset begins to search.
             SceneBuilder b(300, 300);
             b.roundPad({150, 140}, 8);
             b.rectPad({170, 150, 190, 160});
             b.line({120, 170}, {160, 180}, 4);
             b.imageWindow(40, 35, 200, 200);
             return b;
         },
         nullptr},
        // The clamps cannot keep these images inside the CAD; every read
        // must still stay inside (the sanitizers watch).
        {"image larger than the CAD",
         [] {
             SceneBuilder b(200, 200);
             scene::drawSampleBoard(b);
             b.extraBlob({100, 100}, 5);
             // The window covers columns -50 to 249 and rows -40 to 239, so it overhangs the
             // 200-pixel CAD by 50 columns and 40 rows on each side.
             b.imageWindow(-50, -40, 300, 280);
             return b;
         },
         nullptr},
        {"a CAD of 30 x 30 under a 150 x 150 image",
         [] {
             SceneBuilder b(30, 30);
             b.rectPad({5, 5, 25, 20});
             // Columns and rows run from -60 to 89, leaving 60 image pixels beyond the CAD on
             // every side.
             b.imageWindow(-60, -60, 150, 150);
             return b;
         },
         nullptr},
        {"odd sizes and strides",
         [] {
             SceneBuilder b = busyBoard(353, 233, 61, 59);
             // Rows are padded by 7 bytes in the CAD and 4 in the image, so code that steps by
             // width instead of stride gives a different result.
             b.strides(360, 237);
             return b;
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SuspectSearchRun run(c.board());
        if (c.setUp) c.setUp(run);
        expectSameOutcome(run);
    }
}

TEST(SuspectSearchReference, BinaryCadCopyOnRandomCodes) {
    // Boards of pad, line and background codes only, boards with other
    // codes too, in blocks of random sizes, so that regions of all shapes
    // meet in column 0 and 1.
    const uint8_t common[] = {0, 0, 0, 150, 151, 152, 160, 170, 180, 255};
    // Zero is listed three times to make background more frequent than any single other code. The
    // elements are bytes, so sizeof gives the number of entries used for the draw below.
    const uint8_t all[] = {0, 0, 0, 150, 151, 152, 154, 160, 170, 180, 255, 7, 99};
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed);
        // Odd seeds draw from the longer list and even seeds from the common codes, 30 boards of
        // each.
        const bool others = seed % 2 != 0;
        // The width is at least 2 so that column 1 exists; the height may be a single row, and the
        // padding is 0 to 4 bytes.
        const int w = 2 + int(rng() % 60), h = 1 + int(rng() % 50), stride = w + int(rng() % 5);
        const int bw = 1 + int(rng() % 3), bh = 1 + int(rng() % 3);
        Gray cad(w, stride, h);
        for (int y = 0; y < h; y += bh)
            for (int x = 0; x < w; x += bw) {
                const uint8_t c = others ? all[rng() % sizeof all] : common[rng() % sizeof common];
                // k walks the block row by row: with bw = 3, k = 4 is column 1 of row 1. Blocks
                // that overhang the right or bottom edge are clipped.
                for (int k = 0; k < bw * bh; ++k)
                    if (y + k / bw < h && x + k % bw < w) cad.at(x + k % bw, y + k / bw) = c;
            }
        // Both outputs start filled with 5, so a byte that one version writes and the other leaves
        // alone shows up when the whole buffers are compared.
        Gray a(w, stride, h, 5), b(w, stride, h, 5);
        tarvik::makeBinaryCadCopy(cad.data(), a.data(), w, stride, h);
        reference::binaryCadCopyPlain(cad.data(), b.data(), w, stride, h);
        EXPECT_EQ(a.pixels, b.pixels) << "seed " << seed;
    }
}

TEST(SuspectSearchReference, CleaningAndSpecialZonesOnRandomImages) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const int w = 1 + int(rng() % 70), h = 1 + int(rng() % 40), stride = w + int(rng() % 6);
        // Sparse material, so that isolated pixels are common.
        Gray img(w, stride, h);
        for (auto& p : img.pixels) p = rng() % 5 == 0 ? uint8_t(1 + rng() % 255) : 0;
        // Cleaning works in place, so each version needs its own copy of the same input.
        Gray a = img, b = img;
        tarvik::cleanInspectedImage(a.data(), w, stride, h);
        reference::cleanImagePlain(b.data(), w, stride, h);
        EXPECT_EQ(a.pixels, b.pixels);
        // Special zones now and then, material mostly masked.
        Gray cad(w, stride, h), mask(w, stride, h);
        for (auto& c : cad.pixels) c = rng() % 40 == 0 ? 152 : rng() % 3 == 0 ? 170 : 0;
        for (auto& m : mask.pixels) m = rng() % 10 < 8 ? 1 : 0;
        // Every fourth seed masks the whole image, so the return value is also compared when no
        // pixel is left unmasked.
        if (seed % 4 == 0) std::fill(mask.pixels.begin(), mask.pixels.end(), 1);
        Gray ma = mask, mb = mask;
        // The radius runs from 0 to 4, so the case with no growth around a zone is included.
        const int r = int(rng() % 5);
        // Both calls also change their masks, hence the separate copies; the return values are
        // compared here and the masks afterwards.
        EXPECT_EQ(tarvik::maskSpecialZonesAndFindMaterial(cad.data(), ma.data(), w, stride, h, r),
                  reference::specialZonesPlain(cad.data(), mb.data(), w, stride, h, r));
        EXPECT_EQ(ma.pixels, mb.pixels);
    }
}

TEST(SuspectSearchReference, ScoresOnRandomImages) {
    std::mt19937 rng(11);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const int w = 60 + int(rng() % 80), h = 60 + int(rng() % 80), stride = w + int(rng() % 9);
        // Template sides are 20 to 59 and image sides at least 60, so the template is always
        // smaller than the image.
        const int tw = 20 + int(rng() % 40), th = 20 + int(rng() % 40), ts = tw + int(rng() % 7);
        Gray img = testing_support::randomGray(w, stride, h, unsigned(round));
        Gray flag = testing_support::randomGray(w, stride, h, unsigned(round + 100));
        // Turns random bytes into the three flag values the scorer distinguishes: about 78% are 0,
        // 12% are 128 and 10% are 255.
        for (auto& f : flag.pixels) f = f < 200 ? 0 : f < 230 ? 128 : 255;
        Gray mask = testing_support::randomGray(w, stride, h, unsigned(round + 200));
        for (auto& m : mask.pixels) m = m < 230 ? 0 : m;
        Gray tpl = testing_support::randomGray(tw, ts, th, unsigned(round + 300));
        Gray tmask = testing_support::randomGray(tw, ts, th, unsigned(round + 400));
        for (auto& m : tmask.pixels) m = m < 200 ? 0 : m;
        // The centre may lie anywhere, so many rounds put the template over an edge, where the
        // score must be 0. With a 60-pixel image and a 40-pixel template, cx = 40 gives a corner
        // at 20, and 20 + 40 already reaches the width.
        const int cx = int(rng() % unsigned(w)), cy = int(rng() % unsigned(h));
        bool fewA = false, fewB = false;
        // The comparison is exact, not within a tolerance, so a faster version must round its
        // floating-point results just as the reference does.
        EXPECT_EQ(tarvik::scoreCubedDifference(img.data(), mask.data(), w, stride, h, tpl.data(),
                                               tw, ts, th, cx, cy, &fewA),
                  reference::cubedDifferencePlain(img.data(), mask.data(), w, stride, h, tpl.data(),
                                                  tw, ts, th, cx, cy, &fewB));
        EXPECT_EQ(fewA, fewB);
        EXPECT_EQ(tarvik::scoreQuadrants(img.data(), w, stride, h, tpl.data(), tmask.data(), ts, tw,
                                         ts, th, cx, cy),
                  reference::quadrantsPlain(img.data(), w, stride, h, tpl.data(), tmask.data(), ts,
                                            tw, ts, th, cx, cy));
        EXPECT_EQ(tarvik::scoreMaskedTemplate(img.data(), flag.data(), w, stride, h, tpl.data(),
                                              tmask.data(), tw, ts, th, cx, cy),
                  reference::maskedTemplatePlain(img.data(), flag.data(), w, stride, h, tpl.data(),
                                                 tmask.data(), tw, ts, th, cx, cy));
    }
}

// The sampled scorers against the single-position scores at every centre of
// a range, on random images with random masks; one template wide enough for
// the lane sums to be widened within a row.
TEST(SuspectSearchReference, SampledScoresOnRandomImages) {
    struct Size {
        int w, h, stride, tw, th, ts;
    };
    const Size sizes[] = {{90, 80, 93, 41, 37, 45},
                          {120, 70, 120, 64, 30, 64},
                          {75, 60, 80, 16, 11, 17},
                          {6100, 30, 6100, 6000, 12, 6003}};
    for (auto level : {imaging::CpuLevel::Avx2, imaging::CpuLevel::Baseline}) {
        // The cap is a named object so that it lasts through the whole iteration; a temporary
        // would be gone before the first scorer is built.
        const imaging::CpuLevelCap cap(level);
        // The seed restarts for each level, so both levels are tested on identical images.
        unsigned seed = 1;
        for (const Size& z : sizes) {
            SCOPED_TRACE(z.w);
            SCOPED_TRACE(level == imaging::CpuLevel::Avx2 ? "best" : "baseline");
            Gray img = testing_support::randomGray(z.w, z.stride, z.h, seed++);
            Gray mask = testing_support::randomGray(z.w, z.stride, z.h, seed++);
            for (auto& m : mask.pixels) m = m < 220 ? 0 : m;
            Gray tpl = testing_support::randomGray(z.tw, z.ts, z.th, seed++);
            Gray tmask = testing_support::randomGray(z.tw, z.ts, z.th, seed++);
            for (auto& m : tmask.pixels) m = m < 210 ? 0 : m;
            // With image 255 and template 0 each sampled difference cubes to 16581375. A row of
            // 6000 columns has 1200 samples, about 19.9 billion in total, far beyond 32 bits.
            if (z.w > 1000)  // large differences everywhere: the lane sums are at their biggest
                for (size_t i = 0; i < img.pixels.size(); ++i)
                    img.pixels[i] = 255, mask.pixels[i] = 0;
            if (z.w > 1000) std::fill(tpl.pixels.begin(), tpl.pixels.end(), 0);
            // The column tables are declared before the scorers that take them, so they outlive
            // them.
            tarvik::FifthColumns columns, maskColumns;
            columns.build(img.data(), z.w, z.stride, z.h);
            maskColumns.build(mask.data(), z.w, z.stride, z.h);
            const tarvik::QuadrantScorer quadrants(columns, z.w, z.h, tpl.data(), tmask.data(),
                                                   z.ts, z.tw, z.ts, z.th);
            const tarvik::CubedDifferenceScorer cubed(columns, maskColumns, tpl.data(), z.tw, z.ts,
                                                      z.th);
            // The range goes two positions past the edge on each side, so rejected centres are
            // covered too: for height 80 and template height 37, corners run from -2 to 46, and 46
            // + 37 passes the bottom. The wide image steps by 37 to save time and visits cx =
            // 2998, 3035 and 3072.
            for (int cy = z.th / 2 - 2; cy <= z.h - z.th / 2 + 2; ++cy)
                for (int cx = z.tw / 2 - 2; cx <= z.w - z.tw / 2 + 2; cx += z.w > 1000 ? 37 : 1) {
                    ASSERT_EQ(
                        quadrants.score(cx, cy),
                        reference::quadrantsPlain(img.data(), z.w, z.stride, z.h, tpl.data(),
                                                  tmask.data(), z.ts, z.tw, z.ts, z.th, cx, cy))
                        << cx << ", " << cy;
                    // The window: the image less 3 columns and 2 rows each side.
                    bool fewA = false, fewB = false;
                    const int ww = z.w - 6, wh = z.h - 4;
                    // The reference has no notion of a window, so it gets pointers moved by 2 rows
                    // and 3 columns with the stride unchanged. Both versions take the centre
                    // relative to the window, hence cx - 3 and cy - 2.
                    const ptrdiff_t at = ptrdiff_t(2) * z.stride + 3;
                    ASSERT_EQ(cubed.score(3, 2, ww, wh, cx - 3, cy - 2, &fewA),
                              reference::cubedDifferencePlain(img.data() + at, mask.data() + at, ww,
                                                              z.stride, wh, tpl.data(), z.tw, z.ts,
                                                              z.th, cx - 3, cy - 2, &fewB))
                        << cx << ", " << cy;
                    ASSERT_EQ(fewA, fewB);
                }
        }
    }
}

TEST(SuspectSearchReference, PatchAgreementOnRandomPatches) {
    std::mt19937 rng(3);
    // b starts as a copy of a and then has about a quarter of its pixels redrawn, so patches at
    // equal positions agree in part while others are unrelated.
    Gray a = testing_support::randomGray(64, 70, 48, 1), b = a;
    for (auto& p : b.pixels)
        if (rng() % 4 == 0) p = uint8_t(rng());
    for (int round = 0; round < 500; ++round) {
        // Rows start as far up as -3, so patches reaching above the image are compared too. The
        // functions receive a stride and a height but no width, so x is kept within 0 to 49.
        const int xa = int(rng() % 50), ya = int(rng() % 40) - 3;
        const int xb = int(rng() % 50), yb = int(rng() % 40) - 3;
        ASSERT_EQ(
            tarvik::measurePatchAgreement(a.data(), 70, 48, xa, ya, b.data(), 70, 48, xb, yb),
            reference::patchAgreementPlain(a.data(), 70, 48, xa, ya, b.data(), 70, 48, xb, yb))
            << xa << " " << ya << " " << xb << " " << yb;
    }
}

}  // namespace
