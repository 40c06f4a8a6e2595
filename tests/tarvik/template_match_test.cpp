/*
 * Checks the template matching scores in two ways: against a plain scalar walk written out here,
 * and on small placements whose score can be worked out by hand. The helpers pass test images and
 * one set of arguments to the library, with or without the AVX2 kernels, while the plain walk
 * recomputes the unrotated score from the pixels. The randomised tests compare floats for exact
 * equality, so the order of additions and the places where values round to float are part of what
 * is tested. The rotated score has no plain walk and is held to closed formulas and known patterns
 * instead.
 */
#include "imaging/template_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "base/cpu_features.h"
#include "support/gray_image.h"

namespace {

using testing_support::Gray;
using testing_support::randomGray;

// The centre is where the middle of the template lies in image coordinates, and it may be outside
// the image. With skipOutside, samples beyond the image are left out; without it they count
// against the match. useMsd selects the squared-difference score, otherwise the score is a
// correlation.
struct Args {
    int centreX, centreY, step;
    bool skipOutside, useMsd;
};

// The mask has no stride of its own: it is read with the template's stride, so it needs as many
// bytes as the template including its padding.
float score(const Gray& img, const Gray& tpl, const Args& a, const uint8_t* mask = nullptr) {
    return imaging::matchTemplateScore(img.data(), img.width, img.stride, img.height, tpl.data(),
                                       tpl.width, tpl.stride, tpl.height, a.centreX, a.centreY,
                                       a.step, mask, a.skipOutside, a.useMsd);
}

// The same score without the AVX2 kernels.
float baselineScore(const Gray& img, const Gray& tpl, const Args& a,
                    const uint8_t* mask = nullptr) {
    // The cap has to be a named local: it then lives until after the score in the return statement
    // has been computed.
    const imaging::CpuLevelCap baseline(imaging::CpuLevel::Baseline);
    return score(img, tpl, a, mask);
}

// The centre is a float here and the angle is in degrees. The library takes step and mask before
// the angle, unlike this helper, which puts them last so that they can default.
float rotatedScore(const Gray& img, const Gray& tpl, float cx, float cy, float angle, bool skip,
                   bool msd, int step = 1, const uint8_t* mask = nullptr) {
    return imaging::matchTemplateScoreRotated(img.data(), img.width, img.stride, img.height,
                                              tpl.data(), tpl.width, tpl.stride, tpl.height, cx, cy,
                                              step, mask, angle, skip, msd);
}

// The unrotated score as plainly written: both walks in sample order.
float referenceScore(const Gray& img, const Gray& tpl, const Args& a, const uint8_t* mask) {
    // A step of 0 would keep the loops below from advancing and would divide by zero in
    // rowOutside.
    const int step = std::max(a.step, 1);
    // The halves are rounded down: a 21 x 16 template centred at (20, 15) starts at (20 - 10, 15 -
    // 8) = (10, 7).
    const int x0 = a.centreX - tpl.width / 2, y0 = a.centreY - tpl.height / 2;
    auto masked = [&](int i, int j) { return mask && mask[size_t(j) * tpl.stride + i] == 0; };
    double si = 0, st = 0;
    int n = 0;
    // The first walk takes the means over unmasked samples inside the image, whatever skipOutside
    // says. Coordinates grow along the walk, so the first one past the far edge ends the loop,
    // while one before the near edge is just passed over.
    for (int j = 0; j < tpl.height; j += step) {
        if (y0 + j < 0) continue;
        if (y0 + j >= img.height) break;
        for (int i = 0; i < tpl.width; i += step) {
            if (x0 + i < 0) continue;
            if (x0 + i >= img.width) break;
            if (masked(i, j)) continue;
            si += img.at(x0 + i, y0 + j);
            st += tpl.at(i, j);
            ++n;
        }
    }
    // With no sample to compare the score is 1, decided before outside samples are counted. A
    // template wholly outside therefore scores 1 even when skipOutside is false.
    if (n == 0) return 1.0f;
    // The means are rounded to float before they are subtracted. Keeping them in double would
    // change the last bits of the deviations and break the exact comparisons.
    const float mi = float(si / n), mt = float(st / n);
    // A row outside the image counts as width / step samples, rounded down: 3 for width 10 at step
    // 3, where a row inside visits the four columns 0, 3, 6 and 9.
    const int rowOutside = tpl.width / step;
    double cross = 0, ei = 0, et = 0, sum = 0;
    // The count starts at 1, so the squared-difference mean divides by n + 1; the closed formulas
    // in the tests below contain the same n + 1.
    int count = 1;
    for (int j = 0; j < tpl.height; j += step) {
        const int y = y0 + j;
        // An outside sample adds 255 * 255 = 65025 to the image energy and nothing to the template
        // energy or the cross sum, which lowers the correlation. In the squared-difference sum it
        // adds 255.
        if (y < 0 || y >= img.height) {
            if (!a.skipOutside)
                ei += 65025.0 * rowOutside, sum += 255.0 * rowOutside, count += rowOutside;
            continue;
        }
        for (int i = 0; i < tpl.width; i += step) {
            const int x = x0 + i;
            if (x < 0 || x >= img.width) {
                // This comes before the mask test, so a masked sample beyond the left or right
                // edge still counts.
                if (!a.skipOutside) ei += 65025.0, sum += 255.0, count += 1;
                continue;
            }
            if (masked(i, j)) continue;
            float dI = float(img.at(x, y)) - mi, dT = float(tpl.at(i, j)) - mt;
            if (a.useMsd) {
                // The square is formed in float and widened afterwards; squaring in double would
                // give other low bits.
                sum += double((dI - dT) * (dI - dT));
                count += 1;
                continue;
            }
            // Deviations strictly between -1 and 1 become +1, negative ones too: -0.5 turns into
            // 1. Flat areas thus keep some energy and two flat windows correlate fully.
            if (dI > -1 && dI < 1) dI = 1;
            if (dT > -1 && dT < 1) dT = 1;
            cross += double(dT * dI);
            ei += double(dI * dI);
            et += double(dT * dT);
        }
    }
    if (a.useMsd) {
        // The mean is scaled by the largest squared difference of two grey levels, and the fifth
        // power spreads out scores near 1: 0.9 becomes about 0.59.
        const double x = 1.0 - (sum / count) / 65025.0;
        return float(x * x * x * x * x);
    }
    const double eps = 1.1920928955078125e-07;
    // The absolute value makes an inverted pattern score like an equal one. The two roots are
    // taken separately, since the root of the product may round differently.
    return float(ei > eps && et > eps ? std::fabs(cross) / (std::sqrt(et) * std::sqrt(ei)) : 0.0);
}

// Copies a window into an image without row padding. Nothing is clamped, so the window has to lie
// inside the source.
Gray cut(const Gray& img, int x, int y, int w, int h) {
    Gray g(w, w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) g.at(i, j) = img.at(x + i, y + j);
    return g;
}

TEST(MatchTemplateScore, MatchesThePlainWalk) {
    std::mt19937 rng(12);
    // Steps 0 and -2 are there to act as 1; 7 can exceed the smallest template width of 5, which
    // leaves one sample per row.
    const int steps[] = {1, 1, 2, 3, 5, 0, -2, 4, 7};
    for (int trial = 0; trial < 600; ++trial) {
        const int w = 20 + int(rng() % 60), h = 20 + int(rng() % 60);
        Gray img = randomGray(w, w + int(rng() % 4), h, rng());
        const int tw = 5 + int(rng() % 60), th = 1 + int(rng() % 60);
        // A template that resembles the image near its placement, plus noise.
        const int cx = int(rng() % unsigned(w + tw)) - tw / 2,
                  cy = int(rng() % unsigned(h + th)) - th / 2;
        Gray tpl(tw, tw + int(rng() % 3), th);
        for (int j = 0; j < th; ++j)
            for (int i = 0; i < tw; ++i) {
                // Where the template hangs over an edge it repeats the nearest border pixel, so
                // the read stays inside the image.
                const int x = std::clamp(cx - tw / 2 + i, 0, w - 1),
                          y = std::clamp(cy - th / 2 + j, 0, h - 1);
                tpl.at(i, j) =
                    uint8_t(std::clamp(int(img.at(x, y)) + int(rng() % 61) - 30, 0, 255));
            }
        std::vector<uint8_t> mask(tpl.pixels.size());
        // About a quarter of the mask bytes are zero, which leaves those samples out.
        for (auto& m : mask) m = rng() % 4 == 0 ? 0 : 1;
        // The settings cycle with different periods to mix them. Masks go with trials divisible by
        // 3, which are table entries 0, 3 and 6: steps 1, 3 and -2.
        const Args a{cx, cy, steps[trial % 9], trial % 2 == 0, trial % 4 < 2};
        const uint8_t* m = trial % 3 == 0 ? mask.data() : nullptr;
        const float want = referenceScore(img, tpl, a, m);
        // Exact equality, not a tolerance: the library has to round as the sequential walk does,
        // on both CPU levels.
        ASSERT_EQ(score(img, tpl, a, m), want)
            << "trial " << trial << " step " << a.step << " msd " << a.useMsd;
        ASSERT_EQ(baselineScore(img, tpl, a, m), want) << "trial " << trial;
    }
}

TEST(MatchTemplateScore, LargeTemplatesMatchThePlainWalk) {
    // 150 x 150 samples: more terms than the correlation sums hold exactly in any order.
    const Gray img = randomGray(170, 170, 170, 40);
    Gray tpl = cut(img, 12, 9, 150, 150);
    // Flipping the two low bits changes a pixel by at most 3 levels and cannot leave 0..255.
    for (auto& p : tpl.pixels) p = uint8_t(p ^ 3);
    for (bool msd : {false, true})
        for (bool skip : {false, true}) {
            const Args a{80, 80, 1, skip, msd};
            EXPECT_EQ(score(img, tpl, a), referenceScore(img, tpl, a, nullptr)) << msd << skip;
            EXPECT_EQ(baselineScore(img, tpl, a), referenceScore(img, tpl, a, nullptr))
                << msd << skip;
            // This placement starts at (30 - 75, 150 - 75) = (-45, 75), so 45 columns lie left of
            // the image and 55 rows below it.
            const Args b{30, 150, 1, skip, msd};
            EXPECT_EQ(score(img, tpl, b), referenceScore(img, tpl, b, nullptr)) << msd << skip;
        }
}

TEST(MatchTemplateScore, PackedPlacementsMatchThePlainWalk) {
    // Steps above 1 pack the samples: a 120 x 120 window at step 3 packs into
    // the stack buffer, a 250 x 250 one at step 2 (125 x 125 samples) outgrows
    // it. Random placements near the window, some partly outside.
    std::mt19937 rng(31);
    const struct {
        int tplSize, imgSize, step;
    } shapes[] = {{120, 144, 3}, {250, 262, 2}};
    for (const auto& shape : shapes) {
        const Gray img = randomGray(shape.imgSize, shape.imgSize + 5, shape.imgSize, rng());
        Gray tpl = cut(img, 4, 7, shape.tplSize, shape.tplSize);
        for (auto& p : tpl.pixels) p = uint8_t(std::clamp(int(p) + int(rng() % 41) - 20, 0, 255));
        std::vector<uint8_t> mask(tpl.pixels.size());
        for (auto& m : mask) m = rng() % 5 == 0 ? 0 : 255;
        for (int trial = 0; trial < 16; ++trial) {
            // For the 120 window the centre runs over 72 - 20 to 72 + 20, so its left edge runs
            // from -8 to 32, and beyond 24 it passes the right side of the 144 px image.
            const int cx = shape.imgSize / 2 + int(rng() % 41) - 20,
                      cy = shape.imgSize / 2 + int(rng() % 41) - 20;
            // Trial bits 0, 1 and 2 choose the score kind, skipOutside and the mask, so eight
            // trials cover the eight combinations and sixteen cover them twice.
            const Args a{cx, cy, shape.step, trial % 4 < 2, trial % 2 == 0};
            const uint8_t* m = trial % 8 < 4 ? mask.data() : nullptr;
            const float want = referenceScore(img, tpl, a, m);
            ASSERT_EQ(score(img, tpl, a, m), want)
                << shape.tplSize << " trial " << trial << " msd " << a.useMsd;
            ASSERT_EQ(baselineScore(img, tpl, a, m), want) << shape.tplSize << " trial " << trial;
        }
    }
}

TEST(TemplatePlacements, EveryPlacementMatchesThePlainWalk) {
    // One packing, then placements across the whole image and past every
    // edge, each against the plain walk; with and without the vector loops.
    std::mt19937 rng(57);
    const int steps[] = {3, 2, 1, 4, 7, 0};
    for (int trial = 0; trial < 36; ++trial) {
        const int w = 8 + int(rng() % 60), h = 8 + int(rng() % 60);
        const Gray img = randomGray(w, w + int(rng() % 4), h, rng());
        const int tw = 5 + int(rng() % 60), th = 1 + int(rng() % 60);
        Gray tpl = randomGray(tw, tw + int(rng() % 3), th, rng());
        // About two thirds of the pixels come from the image, the rest stay random. The remainders
        // wrap the coordinates because the template can be larger than the image.
        for (int j = 0; j < tpl.height; ++j)
            for (int i = 0; i < tpl.width; ++i)
                if (rng() % 3 != 0) tpl.at(i, j) = img.at(i % w, j % h);
        std::vector<uint8_t> mask(tpl.pixels.size());
        for (auto& m : mask) m = rng() % 4 == 0 ? 0 : 1;
        const int step = steps[trial % 6];
        const uint8_t* m = trial % 3 == 0 ? nullptr : mask.data();
        for (bool baseline : {false, true}) {
            // Declared before the placements object, so the level holds while the template is
            // packed as well as while it is scored.
            const imaging::CpuLevelCap cap(baseline ? imaging::CpuLevel::Baseline
                                                    : imaging::CpuLevel::Avx2);
            const imaging::TemplatePlacements placements(img.data(), img.width, img.stride,
                                                         img.height, tpl.data(), tpl.width,
                                                         tpl.stride, tpl.height, step, m);
            for (int k = 0; k < 40; ++k) {
                // The extra 4 and the -2 reach past the edges: with w = 8 and a template 5 wide,
                // cx runs from -4 to 12 and the left column from -6 to 10, which includes
                // placements wholly outside on either side.
                const int cx = int(rng() % unsigned(w + tpl.width + 4)) - tpl.width / 2 - 2,
                          cy = int(rng() % unsigned(h + tpl.height + 4)) - tpl.height / 2 - 2;
                // Step and mask belong to the packing, while skipOutside and the score kind may
                // change from one placement to the next.
                const Args a{cx, cy, step, k % 2 == 0, k % 4 < 2};
                ASSERT_EQ(placements.score(cx, cy, a.skipOutside, a.useMsd),
                          referenceScore(img, tpl, a, m))
                    << "trial " << trial << " step " << step << " at " << cx << "," << cy;
            }
        }
    }
}

TEST(MatchTemplateScore, IdenticalWindowScoresOne) {
    const Gray img = randomGray(50, 52, 40, 3);
    const Gray tpl = cut(img, 10, 7, 21, 16);
    for (bool msd : {false, true})
        for (int step : {1, 3}) EXPECT_EQ(score(img, tpl, {20, 15, step, false, msd}), 1.0f);
}

TEST(MatchTemplateScore, SwappedLevelsCorrelateFully) {
    Gray tpl(8, 8, 8), img(8, 8, 8);
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            tpl.at(i, j) = ((i + j) % 2) ? 255 : 0;
            img.at(i, j) = uint8_t(255 - tpl.at(i, j));
        }
    EXPECT_EQ(score(img, tpl, {4, 4, 1, false, false}), 1.0f);
    // Both means are 127.5, so each of the 64 samples differs by 255. The mean over 65 leaves 1 -
    // 64/65 = 1/65, and its fifth power is about 1e-9.
    EXPECT_LT(score(img, tpl, {4, 4, 1, false, true}), 1e-6f);
}

TEST(MatchTemplateScore, FlatTemplateCorrelatesWithFlatImage) {
    const Gray img(20, 20, 20, 90), tpl(6, 6, 6, 40);
    // All deviations are 0 and are raised to 1, so the three sums are 36 and the score is 36 / (6
    // * 6) = 1, although the levels are 90 and 40.
    EXPECT_EQ(score(img, tpl, {10, 10, 1, false, false}), 1.0f);
}

TEST(MatchTemplateScore, WhollyOutsideScoresOne) {
    const Gray img = randomGray(30, 30, 30, 4), tpl = randomGray(10, 10, 10, 5);
    for (bool msd : {false, true})
        for (bool skip : {false, true}) {
            // Columns -25..-16 here and rows 40..49 in the next call miss the 30 x 30 image
            // entirely.
            EXPECT_EQ(score(img, tpl, {-20, 10, 1, skip, msd}), 1.0f);
            EXPECT_EQ(score(img, tpl, {10, 45, 2, skip, msd}), 1.0f);
            EXPECT_EQ(rotatedScore(img, tpl, 100.0f, 10.0f, 30.0f, skip, msd), 1.0f);
        }
    // No template rows at all.
    EXPECT_EQ(imaging::matchTemplateScore(img.data(), 30, 30, 30, tpl.data(), 10, 10, 0, 10, 10, 1,
                                          nullptr, false, true),
              1.0f);
    EXPECT_EQ(imaging::matchTemplateScoreRotated(img.data(), 30, 30, 30, tpl.data(), 10, 10, 0, 10,
                                                 10, 1, nullptr, 0.0f, false, true),
              1.0f);
}

TEST(MatchTemplateScore, StepBelowOneActsAsOne) {
    const Gray img = randomGray(40, 40, 40, 6), tpl = randomGray(15, 15, 12, 7);
    for (bool msd : {false, true}) {
        const float one = score(img, tpl, {18, 20, 1, false, msd});
        EXPECT_EQ(score(img, tpl, {18, 20, 0, false, msd}), one);
        EXPECT_EQ(score(img, tpl, {18, 20, -4, false, msd}), one);
    }
}

TEST(MatchTemplateScore, OutsideSamplesInSquaredDifference) {
    // A template that matches the image where it lies inside, with k of its n
    // counted samples beyond the left edge: (1 - 255 k / ((n + 1) 65025))^5.
    const Gray img = randomGray(30, 30, 20, 8);
    Gray tpl(10, 10, 6);
    const int x0 = -3, y0 = 4;  // centre (2, 7): 3 columns of 10 outside
    // The value 17 in the outside columns is arbitrary: those samples count a fixed 255, whatever
    // the template holds there.
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 10; ++i) tpl.at(i, j) = x0 + i >= 0 ? img.at(x0 + i, y0 + j) : 17;
    const double k = 3 * 6, n = 10 * 6;
    // With k = 18 and n = 60 this is 1 - 18 / (61 * 255), about 0.99884, and the score is about
    // 0.9942.
    const double x = 1.0 - 255.0 * k / ((n + 1) * 65025.0);
    EXPECT_FLOAT_EQ(score(img, tpl, {2, 7, 1, false, true}), float(x * x * x * x * x));
    EXPECT_EQ(score(img, tpl, {2, 7, 1, true, true}), 1.0f);
    // Outside samples count whatever the mask holds.
    std::vector<uint8_t> mask(60, 1);
    for (int j = 0; j < 6; ++j) mask[size_t(j) * 10] = 0;
    EXPECT_EQ(score(img, tpl, {2, 7, 1, false, true}, mask.data()),
              score(img, tpl, {2, 7, 1, false, true}));
}

// A null image, a stride smaller than the width and a null template give 0, in contrast to the 1
// for valid buffers with nothing to compare.
TEST(MatchTemplateScore, InvalidBuffersScoreZero) {
    const Gray img = randomGray(30, 30, 30, 9), tpl = randomGray(10, 10, 10, 10);
    EXPECT_EQ(imaging::matchTemplateScore(nullptr, 30, 30, 30, tpl.data(), 10, 10, 10, 15, 15, 1,
                                          nullptr, false, true),
              0.0f);
    EXPECT_EQ(imaging::matchTemplateScore(img.data(), 30, 20, 30, tpl.data(), 10, 10, 10, 15, 15, 1,
                                          nullptr, false, true),
              0.0f);
    EXPECT_EQ(imaging::matchTemplateScoreRotated(img.data(), 30, 30, 30, nullptr, 10, 10, 10, 15,
                                                 15, 1, nullptr, 0, false, true),
              0.0f);
}

TEST(MatchTemplateScoreRotated, IdenticalWindowScoresOne) {
    // The window covers columns 14..25 and rows 10..19, clear of the last column and row, which
    // the rotated score counts as outside.
    const Gray img = randomGray(40, 40, 40, 11);
    // Template 12 x 10 centred at (20, 15): sample (i, j) lies on pixel (14 + i, 10 + j).
    const Gray tpl = cut(img, 14, 10, 12, 10);
    for (bool msd : {false, true})
        EXPECT_EQ(rotatedScore(img, tpl, 20.0f, 15.0f, 0.0f, false, msd), 1.0f);
}

TEST(MatchTemplateScoreRotated, QuarterTurnFindsTheTurnedPattern) {
    const Gray tpl = randomGray(11, 11, 11, 12);
    // The image holds the template turned by +90 degrees (x -> -y, y -> x) about (20, 20).
    Gray img(41, 41, 41, 0);
    for (int j = 0; j < 11; ++j)
        for (int i = 0; i < 11; ++i) {
            // The half size is 5.5, not the rounded-down 5 of the unrotated score. With the centre
            // at 20.5 the targets are whole numbers: sample (0, 0) has u = v = -5.5 and goes to
            // pixel (26, 15).
            const float u = float(i) - 5.5f, v = float(j) - 5.5f;
            img.at(int(20.5f - v), int(20.5f + u)) = tpl.at(i, j);
        }
    // The bound leaves room for rounding, as the sine and cosine of a quarter turn need not come
    // out exact in float.
    EXPECT_GT(rotatedScore(img, tpl, 20.5f, 20.5f, 90.0f, false, true), 0.999f);
    EXPECT_LT(rotatedScore(img, tpl, 20.5f, 20.5f, 0.0f, false, true), 0.9f);
}

TEST(MatchTemplateScoreRotated, OutsideSamplesInSquaredDifference) {
    // Flat template over a flat region, k of n samples outside: (1 - k / (n + 1))^5.
    const Gray img(20, 20, 20, 120), tpl(8, 8, 4, 120);
    // Centre (3, 10): sample columns u = i - 4 give x = i - 1; x = -1 (i = 0)
    // is outside, and so is no other (the 2x2 cell of x = 6 is inside).
    const double k = 4, n = 32;
    // An outside sample weighs a full 1 here, against 1/255 in the unrotated score. With 4 of 32
    // outside, x = 1 - 4/33 and the score is about 0.524.
    const double x = 1.0 - k / (n + 1);
    EXPECT_FLOAT_EQ(rotatedScore(img, tpl, 3.0f, 10.0f, 0.0f, false, true),
                    float(x * x * x * x * x));
    EXPECT_EQ(rotatedScore(img, tpl, 3.0f, 10.0f, 0.0f, true, true), 1.0f);
}

// Unturned at whole centres each sample falls on a pixel; a sample is inside
// when its 2x2 cell is, so the last column and row count as outside. The
// template over every edge and corner: (1 - k / (n + 1))^5 for k of n
// samples outside.
TEST(MatchTemplateScoreRotated, WholeCentresCountTheLastColumnAndRowOutside) {
    const Gray img(20, 20, 20, 120), tpl(8, 8, 4, 120);
    // In turn these cross the left, right, top and bottom edges and two corners. Centre (16, 10)
    // has only column 19 outside, k = 4; centre (17, 18) has columns 19 and 20 and row 19 outside,
    // k = 8 + 6 = 14.
    for (const auto& [cx, cy] : {std::pair{3, 10}, {16, 10}, {10, 1}, {10, 18}, {17, 18}, {2, 0}}) {
        SCOPED_TRACE(::testing::Message() << cx << ", " << cy);
        int k = 0;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 8; ++i) {
                const int x = cx - 4 + i, y = cy - 2 + j;
                // The limit is 19, not 20, because the cell of a sample at x also needs pixel x +
                // 1.
                k += x < 0 || x >= 19 || y < 0 || y >= 19;
            }
        const double x = 1.0 - double(k) / 33.0;
        EXPECT_FLOAT_EQ(rotatedScore(img, tpl, float(cx), float(cy), 0.0f, false, true),
                        float(x * x * x * x * x));
    }
}

TEST(MatchTemplateScoreRotated, MaskedSamplesAreLeftOutEverywhere) {
    const Gray img(20, 20, 20, 120);
    Gray tpl(8, 8, 4, 120);
    std::vector<uint8_t> mask(32, 1);
    for (int j = 0; j < 4; ++j) mask[size_t(j) * 8] = 0;  // the outside column
    // In the rotated score the mask also removes samples beyond the edge, unlike the unrotated
    // one. Without this mask the same placement scores about 0.524.
    EXPECT_EQ(rotatedScore(img, tpl, 3.0f, 10.0f, 0.0f, false, true, 1, mask.data()), 1.0f);
    EXPECT_EQ(rotatedScore(img, tpl, 3.0f, 10.0f, 0.0f, false, false, 1, mask.data()), 1.0f);
}

}  // namespace
