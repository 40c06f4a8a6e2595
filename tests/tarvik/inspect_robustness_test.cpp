// inspect through its export on drawn boards with random flaws, random
// candidates (on features, at every border, beyond the image, NaN and huge
// points) and random settings (0, negative, huge, NaN): every call must stay
// inside its buffers (the sanitizer builds watch that) and return a count
// within the room given, with reported codes only. Fixed seeds keep each run
// the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "tarvik.h"
#include "tarvik/fixtures/scene_builder.h"

namespace {

using scene::InspectArgs;
using scene::InspectRun;
using scene::Pt;
using scene::SceneBuilder;

// Feeds inspect seeded random scenes and checks only what must hold for any input: the call
// returns, the count fits the room and the codes are ones meant for the caller. Each test draws a
// board first, then the settings, then candidates placed from the spots the board left behind, and
// hands all of it to runChecked. They share one Rng per seed, so the order of draws is part of the
// test: one draw more or less changes everything after it for that seed. The tests differ in what
// they stress: wild boards, a fixed board with placed flaws, noisy pixels, and the smallest sizes.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

// The engine's numbers are fixed by the standard, but the distributions are left to the library,
// so a seed names the same scene only within one toolchain. To replay a failing seed, build it
// with the same one.
struct Rng {
    std::mt19937 g;
    explicit Rng(unsigned seed) : g(seed) {}
    // Takes a up to but not including b, and needs a <= b.
    double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(g); }
    // Both ends are included, so a range of 0 to 7 has eight outcomes. It needs a <= b, which is
    // why callers test a list for emptiness before drawing an index from it.
    int range(int a, int b) { return std::uniform_int_distribution<int>(a, b)(g); }
    bool chance(double p) { return uniform(0, 1) < p; }
    template <typename T, size_t N>
    T pick(const T (&values)[N]) {
        // The - 1 is there because range includes its upper end; without it the index could be N.
        return values[size_t(range(0, int(N) - 1))];
    }
};

// A board of random lines, pads, rings, holes and zones, with random flaws
// drawn on its image; `spots` gets points on and beside the features.
SceneBuilder randomBoard(Rng& rng, int cadW, int cadH, int imgW, int imgH, std::vector<Pt>& spots) {
    // Features are drawn before flaws, because flaws are placed on the spots the features leave.
    // At least three features are drawn and each adds its point, so callers get a filled list.
    SceneBuilder b(cadW, cadH);
    b.imageWindow(rng.range(-3, 3), rng.range(-3, 3), imgW, imgH);
    // Padded rows show up code that steps by the width where it should step by the stride. The CAD
    // and the image get paddings of their own, so mixing up the two strides shows as well.
    if (rng.chance(0.3)) b.strides(cadW + rng.range(1, 9), imgW + rng.range(1, 9));
    // Up to 20 pixels outside the CAD, so that features are cut by its border too.
    auto point = [&] { return Pt{rng.uniform(-20, cadW + 20), rng.uniform(-20, cadH + 20)}; };
    std::vector<int> lines;
    const int features = rng.range(3, 9);
    for (int f = 0; f < features; ++f) {
        const Pt c = point();
        spots.push_back(c);
        switch (rng.range(0, 7)) {
            // Two of the eight outcomes are lines, so they come up twice as often as each other
            // feature.
            case 0:
            case 1: {
                const double a = rng.uniform(0, 3.14159), len = rng.uniform(10, 300);
                const Pt e{c.x + len * std::cos(a), c.y + len * std::sin(a)};
                const double w = rng.uniform(2, 24);
                lines.push_back(b.line(c, e, w));
                spots.push_back({(c.x + e.x) / 2, (c.y + e.y) / 2});
                // Half the width to the right of the middle: on the edge of an upright line, on
                // the axis of a level one, and in between for a slanted one.
                spots.push_back({(c.x + e.x) / 2 + w / 2, (c.y + e.y) / 2});
                break;
            }
            case 2: {
                const int x0 = int(c.x), y0 = int(c.y);
                const int x1 = x0 + rng.range(2, 90), y1 = y0 + rng.range(2, 90);
                b.rectPad({x0, y0, x1, y1});
                // A corner, and below it the middle of the top edge, the places where edge checks
                // have the least around them.
                spots.push_back({double(x1), double(y1)});
                spots.push_back({double(x0 + x1) / 2, double(y0)});
                break;
            }
            case 3: {
                const double r = rng.uniform(2, 60);
                b.roundPad(c, r);
                spots.push_back({c.x + r, c.y});
                break;
            }
            case 4: {
                const double outer = rng.uniform(8, 70), inner = outer * rng.uniform(0.2, 0.9);
                b.ring(c, outer, inner);
                spots.push_back({c.x, c.y + outer});
                // The other rings stay without a drilled hole. Where there is one, its radius is
                // 0.5 to 1.0 of the inner radius, so it can be much smaller than the opening or
                // nearly fill it.
                if (rng.chance(0.7)) b.drilledHole(c, inner * rng.uniform(0.5, 1.0), 12);
                break;
            }
            case 5:
                // Kinds 0 and 3 are looked at by the drilled-hole check, 11 and 12 are skipped by
                // it.
                b.drilledHole(c, rng.uniform(1, 30), rng.pick({0, 3, 11, 12}));
                break;
            case 6:
                b.network({c,
                           {c.x + rng.uniform(-150, 150), c.y},
                           {c.x, c.y + rng.uniform(-150, 150)},
                           {c.x + rng.uniform(-150, 150), c.y + rng.uniform(-150, 150)}},
                          rng.uniform(3, 16));
                break;
            case 7: {
                const int x0 = int(c.x), y0 = int(c.y);
                // The extent may be 0 in either direction, which gives the thinnest zones that can
                // be drawn.
                b.zone({x0, y0, x0 + rng.range(0, 60), y0 + rng.range(0, 60)},
                       rng.pick({uint8_t{150}, uint8_t{151}, uint8_t{152}}));
                break;
            }
        }
    }
    // None at all is allowed, so some calls see an image that matches its CAD but for the offset.
    const int flaws = rng.range(0, 6);
    for (int k = 0; k < flaws && !spots.empty(); ++k) {
        const Pt at = spots[size_t(rng.range(0, int(spots.size()) - 1))];
        // Up to 6 pixels off the spot, so a flaw may cut the edge, sit inside the copper or miss
        // the feature.
        const Pt p{at.x + rng.uniform(-6, 6), at.y + rng.uniform(-6, 6)};
        switch (rng.range(0, 9)) {
            case 0:
                b.nick(p, rng.uniform(1, 12));
                break;
            case 1:
                b.protrusion(p, rng.uniform(1, 12));
                break;
            case 2:
                b.pinhole(p, rng.uniform(0.5, 5));
                break;
            case 3:
                b.open(p, {p.x + rng.uniform(-30, 30), p.y + rng.uniform(-30, 30)},
                       rng.uniform(1, 8));
                break;
            case 4:
                b.shortCircuit(p, {p.x + rng.uniform(-60, 60), p.y + rng.uniform(-60, 60)},
                               rng.uniform(1, 10));
                break;
            case 5:
                b.extraBlob({p.x + rng.uniform(-20, 20), p.y + rng.uniform(-20, 20)},
                            rng.uniform(1, 8));
                break;
            case 6:
                // A board may have no line at all, and the range 0 to -1 must not be asked for.
                if (!lines.empty())
                    b.lineWidth(lines[size_t(rng.range(0, int(lines.size()) - 1))],
                                rng.uniform(1, 30));
                break;
            case 7:
                if (!lines.empty()) b.missing(lines[size_t(rng.range(0, int(lines.size()) - 1))]);
                break;
            case 8:
                b.shift(rng.range(-12, 12), rng.range(-12, 12));
                break;
            case 9: {
                // The corner goes back by up to 80 while the size is drawn apart from it, so the
                // moved region may end before p and its seams can run anywhere near the feature.
                const int x0 = int(p.x) - rng.range(0, 80), y0 = int(p.y) - rng.range(0, 80);
                b.shiftRegion({x0, y0, x0 + rng.range(0, 160), y0 + rng.range(0, 160)},
                              rng.range(-6, 6), rng.range(-6, 6));
                break;
            }
        }
    }
    return b;
}

// Thresholds a drawn flaw of a few pixels exceeds, so that the checks run
// deep into the cascade.
InspectArgs sensitive() {
    // Sets 30 of the 35 parameters. Number 9 and numbers 29 to 32 keep their defaults; the callers
    // give 29 to 32 values of their own in some runs.
    InspectArgs a;
    for (int k : {0, 1, 5, 6, 7, 13, 28}) a.param(k, 0.25f);
    for (int k : {2, 3, 10, 11, 12, 14, 15, 17, 19, 20, 21, 22, 24, 25, 27, 33, 34})
        a.param(k, 2.5f);
    a.param(4, 0.3f).param(8, 2).param(23, 2).param(16, 4).param(26, 4).param(18, 30);
    return a;
}

// Eight of twelve outcomes are special values, one lies between 0 and 1, and the remaining three
// give ordinary sizes, so a set drawn from it mixes usable thresholds with ones no comparison or
// conversion handles as usual.
float randomValue(Rng& rng) {
    switch (rng.range(0, 11)) {
        case 0:
            return 0.0f;
        case 1:
            return -1.0f;
        case 2:
            return 1.0e9f;
        case 3:
            return -1.0e9f;
        case 4:
            return kNaN;
        case 5:
            return kInf;
        case 6:
            return -kInf;
        case 7:
            // Just below the largest float, about 3.4e38: finite by itself, but doubling it gives
            // infinity.
            return 3.0e38f;
        case 8:
            return float(rng.uniform(0, 1));
        default:
            return float(rng.uniform(-5, 50));
    }
}

int32_t randomLimit(Rng& rng) {
    switch (rng.range(0, 7)) {
        case 0:
            return 0;
        case 1:
            return -1;
        case 2:
            return kIntMax;
        case 3:
            // Has no positive counterpart in 32 bits, so negating it or subtracting 1 overflows.
            return kIntMin;
        case 4:
            return 100;
        default:
            return rng.range(-10, 200);
    }
}

// The settings of one call: sensitive, out of the way, or wholly random.
InspectArgs randomArgs(Rng& rng) {
    // Starts from the defaults, which one of the four draws keeps. One draw takes the sensitive
    // set and the other two replace every parameter; the groups below are then drawn on top of
    // whichever was chosen.
    InspectArgs a;
    switch (rng.range(0, 3)) {
        case 0:
            a = sensitive();
            break;
        case 1:
            break;
        default:
            for (float& p : a.params) p = randomValue(rng);
            break;
    }
    // Comes after the choice above, so these four can also vary on top of the sensitive set, which
    // leaves them alone.
    if (rng.chance(0.4))
        for (int k = 29; k <= 32; ++k)
            a.param(k, rng.chance(0.5) ? float(rng.uniform(0, 0.5)) : randomValue(rng));
    if (rng.chance(0.5))
        for (int32_t& l : a.limits) l = randomLimit(rng);
    if (rng.chance(0.4)) {
        const int entries = rng.range(1, 4);
        // An entry is nine floats: a key from 0 to 40 in most cases, then eight values. Whole
        // entries are pushed, so the table's length is a multiple of nine.
        for (int e = 0; e < entries; ++e) {
            a.widthTable.push_back(rng.chance(0.8) ? float(rng.uniform(0, 40)) : randomValue(rng));
            for (int k = 1; k < 9; ++k)
                a.widthTable.push_back(rng.chance(0.5) ? float(rng.uniform(0, 3))
                                                       : randomValue(rng));
        }
    }
    a.near151Checks = rng.chance(0.5);
    a.checkHoles = rng.chance(0.5);
    // Zero is listed twice and so comes up in a third of the runs. The largest int is there
    // because adding to it or squaring it overflows.
    a.suppressRadius = rng.pick({0, 0, -5, 3, 40, kIntMax});
    // In ints, seven to a report: 700 is room for 100 reports, 7 and 13 both for one, and 0 for
    // none. With 13, a call that rounded up would write past its room.
    a.reportCapacity = rng.pick({7 * 100, 7 * 100, 7, 13, 0});
    if (rng.chance(0.3)) {
        a.useTileOffsets = true;
        // One tile in ten gets the extreme ints, which overflow in 32 bits as soon as a position
        // is added to or taken from them the wrong way.
        for (TileOffset& t : a.tileOffsets.tiles)
            t = rng.chance(0.9) ? TileOffset{rng.range(-20, 20), rng.range(-20, 20)}
                                : TileOffset{kIntMax, kIntMin};
    }
    return a;
}

// Image points at and around every border of the inspected area, beyond the
// image, and coordinates no pixel has.
float borderCoordinate(Rng& rng, int size) {
    // The inspected area begins at pixel 47, so 46 is just outside it and 47 just inside; the
    // larger values lie a little further in. The same distances are used from the far side below.
    const float at[] = {46, 47, 48, 50, 55, 59, 60, 61, 62, 70};
    switch (rng.range(0, 5)) {
        case 0:
            return rng.pick(at);
        case 1:
            return float(size) - rng.pick(at);
        // With 0.49 added the point still rounds to the same pixel: 200 - 47 + 0.49 = 153.49 gives
        // 153. It must be treated like the whole number.
        case 2:
            return float(size) - rng.pick(at) + 0.49f;
        case 3:
            return rng.pick({-100.0f, -1.0f, float(size), float(size) + 200.0f});
        default:
            return float(rng.uniform(47, size - 47));
    }
}

float oddCoordinate(Rng& rng) {
    // Most of these do not fit an int or overflow once something is added. 2147483520 is 2^31 -
    // 128, the largest float an int32 can hold, and -0.6 rounds to -1 but is cut to 0 by a plain
    // conversion.
    return rng.pick({kNaN, kInf, -kInf, 1.0e20f, -1.0e20f, 1073741824.0f, -1073741824.0f,
                     1073741888.0f, 2147483520.0f, -0.6f});
}

// Draws count times, so it adds count candidates as long as spots is not empty. It must run after
// the board is drawn, since it takes its places from spots and from the scene's mapping to the
// image.
void addRandomCandidates(Rng& rng, InspectRun& run, const std::vector<Pt>& spots, int count) {
    const int w = run.img.width, h = run.img.height;
    for (int k = 0; k < count; ++k) {
        switch (rng.range(0, 5)) {
            case 0:
            case 1: {  // on a feature, the image point a little off
                if (spots.empty()) break;
                const Pt c = spots[size_t(rng.range(0, int(spots.size()) - 1))];
                // Goes through the scene's own mapping, so the pair matches up to the 3 pixels
                // added below.
                const Pt i = run.scene.inImage(c);
                run.candidate(c, {i.x + rng.uniform(-3, 3), i.y + rng.uniform(-3, 3)});
                break;
            }
            case 2: {  // at a border of the image
                const Pt i{borderCoordinate(rng, w), borderCoordinate(rng, h)};
                // The image origin is added to get the CAD point, so the two points agree and only
                // the border is put to the test.
                run.candidate({i.x + run.originX, i.y + run.originY}, i);
                break;
            }
            case 3: {  // the CAD point anywhere, also far off the CAD
                // The image point stays within 40 pixels of the borders or further in, so most of
                // these pass the image's border test and the CAD point is what gets exercised. It
                // needs images wider and higher than 80.
                const Pt i{rng.uniform(40, w - 40), rng.uniform(40, h - 40)};
                const Pt c = rng.chance(0.5) ? Pt{rng.uniform(-200, run.cad.width + 200),
                                                  rng.uniform(-200, run.cad.height + 200)}
                                             : Pt{oddCoordinate(rng), oddCoordinate(rng)};
                run.candidate(c, i);
                break;
            }
            case 4: {  // a coordinate no pixel has, in one of the four
                CandidatePair p{float(rng.uniform(0, w)), float(rng.uniform(0, h)),
                                float(rng.uniform(0, w)), float(rng.uniform(0, h)), kNaN};
                // One of the four coordinates is replaced and the other three stay ordinary, so a
                // check of each has to work by itself instead of being covered by another.
                float* fields[] = {&p.cadX, &p.cadY, &p.imgX, &p.imgY};
                *fields[rng.range(0, 3)] = oddCoordinate(rng);
                run.candidates.push_back(p);
                break;
            }
            default: {  // anywhere on the image
                const Pt i{rng.uniform(0, w), rng.uniform(0, h)};
                // Up to 15 pixels apart, as if the image were badly aligned with the CAD.
                run.candidate({i.x + run.originX + rng.uniform(-15, 15),
                               i.y + run.originY + rng.uniform(-15, 15)},
                              i);
                break;
            }
        }
    }
}

// One call with its outcome checked; returns the candidates it was handed.
int runChecked(InspectRun& run) {
    // Taken before the call, so the number stands for what went in.
    const size_t handed = run.candidates.size();
    const int count = run.run();
    EXPECT_GE(count, 0);
    // The room in whole reports: 13 ints allow one. The max keeps a negative capacity at no
    // reports.
    EXPECT_LE(count, std::max(run.args.reportCapacity, 0) / 7);
    for (const FlawReport& r : run.reports) {
        // These are EXPECTs because the function returns a value, where an ASSERT would not
        // compile. After a bad code the loop goes on and the test still reaches its last line.
        EXPECT_GE(r.code, 1);
        EXPECT_LT(r.code, 99999);
        EXPECT_NE(r.code, 20);
    }
    return int(handed);
}

TEST(InspectRobustness, RandomBoardsCandidatesAndSettings) {
    int candidates = 0;
    for (unsigned seed = 1; seed <= 14; ++seed) {
        SCOPED_TRACE(seed);
        Rng rng(seed);
        const int cadW = rng.range(200, 340), cadH = rng.range(200, 340);
        // From 40 pixels smaller than the CAD to 20 larger, so at least 160 wide: every image here
        // has an inspected area, and some reach past the CAD.
        const int imgW = cadW + rng.range(-40, 20), imgH = cadH + rng.range(-40, 20);
        std::vector<Pt> spots;
        const SceneBuilder b = randomBoard(rng, cadW, cadH, imgW, imgH, spots);
        InspectRun run(b, randomArgs(rng));
        addRandomCandidates(rng, run, spots, 18);
        candidates += runChecked(run);
    }
    // Guards against a test that has gone hollow. 14 seeds with 18 candidates make 252, so a drop
    // to 200 means that candidates are no longer being added.
    EXPECT_GT(candidates, 200);
}

// A board whose features the checks know well (lines straight, slanted and
// on an arc beside a recoded network, pads, rings round a drilled hole,
// round an empty one and joined by a line), with random flaws on it; `spots`
// gets points on the features' edges. The first flaw is of kind firstFlaw.
SceneBuilder knownBoard(Rng& rng, int firstFlaw, std::vector<Pt>& spots, std::vector<int>& lines) {
    // Positions are fixed so that the spots can be written as numbers. Moving a feature means
    // moving its spots, and the ring points in the test below, along with it.
    SceneBuilder b(460, 460);
    // This line and the next three pushed below fill lines[0] to lines[3], the long straight ones
    // that the width flaw picks from. A line pushed ahead of them would change that choice.
    lines.push_back(b.line({60, 100}, {340, 100}, 10));
    lines.push_back(b.line({100, 150}, {100, 340}, 8));
    b.rectPad({200, 180, 260, 230});
    b.roundPad({300, 300}, 18);
    lines.push_back(b.line({230, 230}, {230, 340}, 6));
    lines.push_back(b.line({360, 60}, {440, 200}, 9));
    b.ring({400, 400}, 26, 11);
    b.drilledHole({400, 400}, 11, 12);
    b.roundPad({400, 280}, 20);
    b.drilledHole({400, 280}, 6);
    b.ring({300, 420}, 28, 13);
    b.line({326, 424}, {350, 452}, 6);
    b.ring({170, 420}, 22, 12);
    Pt last{};
    // Thirteen points on a circle of radius 45 round (40, 420), joined by twelve short lines. The
    // first pass only stores its point, as there is nothing yet to join it to. At angle 0 the arc
    // passes (85, 420), which is one of the spots.
    for (int a = -60; a <= 60; a += 10) {
        const double t = a * 3.141592653589793 / 180.0;
        const Pt p{40 + 45 * std::cos(t), 420 + 45 * std::sin(t)};
        if (a > -60) lines.push_back(b.line(last, p, 8));
        last = p;
    }
    b.network({{95, 395}, {110, 395}, {110, 410}}, 4);
    // Mostly edge points worked out from the sizes above: the 10 wide line at y = 100 has its
    // edges at 95 and 105, the ring at (300, 420) its outer edge at 420 - 28 = 392. There are 29
    // entries, and the test below draws indexes 0 to 28, so both change together.
    spots = {{200, 105}, {200, 95},  {150, 100}, {104, 250}, {96, 200},  {200, 205},
             {230, 205}, {260, 200}, {318, 300}, {300, 282}, {233, 280}, {227, 300},
             {404, 134}, {396, 136}, {400, 374}, {400, 389}, {420, 280}, {400, 286},
             {85, 420},  {81, 400},  {105, 400}, {300, 300}, {215, 205}, {300, 420},
             {302, 419}, {300, 392}, {313, 420}, {170, 420}, {171, 421}};
    const int flaws = rng.range(1, 3);
    for (int k = 0; k < flaws; ++k) {
        const Pt at = spots[size_t(rng.range(0, int(spots.size()) - 1))];
        const Pt p{at.x + rng.uniform(-3, 3), at.y + rng.uniform(-3, 3)};
        const double r = rng.uniform(1.5, 7);
        // The caller fixes the first kind, so a run of eight seeds covers all eight kinds; the
        // others are left to chance.
        switch (k == 0 ? firstFlaw : rng.range(0, 7)) {
            case 0:
                b.nick(p, r);
                break;
            case 1:
                b.protrusion(p, r);
                break;
            case 2:
                b.pinhole(p, r / 2);
                break;
            case 3:
                b.open({p.x - r, p.y - r}, {p.x + r, p.y + r}, rng.uniform(2, 6));
                break;
            case 4:
                b.extraBlob({p.x + rng.uniform(-12, 12), p.y + rng.uniform(-12, 12)}, r);
                break;
            case 5:
                b.missing(rng.range(0, 9));
                break;
            case 6:
                b.lineWidth(lines[size_t(rng.range(0, 3))], rng.uniform(3, 16));
                break;
            case 7:
                b.shortCircuit(p, {p.x + rng.uniform(-40, 40), p.y + rng.uniform(-40, 40)}, r);
                break;
        }
        // Flaw points go to the end of the list, where the test finds them for its candidates. A
        // later flaw can also pick an earlier one and be drawn on top of it.
        spots.push_back(p);
    }
    // Drawn last, over a board that already has its flaws.
    if (rng.chance(0.3)) b.shift(rng.range(-12, 12), rng.range(-12, 12));
    return b;
}

// The known board with settings that reach deep into the checks, a few of
// them spoiled at random, and candidates at and around its flaws.
TEST(InspectRobustness, KnownBoardRandomFlawsAndSettings) {
    int candidates = 0;
    // 24 seeds, so each first flaw kind, seed % 8, comes up three times, with varying settings
    // because the other remainders run out of step with it.
    for (unsigned seed = 200; seed < 224; ++seed) {
        SCOPED_TRACE(seed);
        Rng rng(seed);
        std::vector<Pt> spots;
        std::vector<int> lines;
        const SceneBuilder b = knownBoard(rng, int(seed % 8), spots, lines);
        InspectArgs args = sensitive();
        // Odd seeds replace about 5 of the 35 parameters, while even seeds keep the sensitive set
        // whole.
        if (seed % 2 == 1)
            for (float& p : args.params)
                if (rng.chance(0.15)) p = randomValue(rng);
        // Follows the spoiling above and overwrites it, so these four hold their values in every
        // third seed.
        if (seed % 3 == 0) args.param(29, 0.1f).param(30, 0.1f).param(31, 1).param(32, 1);
        if (seed % 4 == 1)
            for (int32_t& l : args.limits) l = randomLimit(rng);
        // One entry of nine floats, with the key first.
        if (seed % 5 == 2) args.widthTable = {8, 0.2f, 0.2f, 2, 2, 0.3f, 0.2f, 0.2f, 0.2f};
        args.near151Checks = rng.chance(0.5);
        args.checkHoles = rng.chance(0.5);
        InspectRun run(b, args);
        // The last three spots are the flaws when three were drawn. With fewer, fixed spots fill
        // up the three, and size() - 3 cannot wrap since 29 are there from the start.
        for (size_t k = spots.size() - 3; k < spots.size(); ++k)
            for (int j = 0; j < 3; ++j) {
                const Pt c{spots[k].x + rng.uniform(-5, 5), spots[k].y + rng.uniform(-5, 5)};
                run.candidateAt(c);
            }
        for (int j = 0; j < 2; ++j) run.candidateAt(spots[size_t(rng.range(0, 28))]);
        // Inside the inner edge of a ring, where the ring checks look.
        const Pt ring = seed % 2 == 0 ? Pt{300, 409} : Pt{170, 410};
        run.candidateAt({ring.x + rng.uniform(-2, 2), ring.y + rng.uniform(-1, 1)});
        candidates += runChecked(run);
    }
    // Each seed adds 9 candidates at spots, 2 at random ones and 1 in a ring, 288 in all.
    EXPECT_GE(candidates, 200);
}

// Speckled images, gray levels other than 0 and 255, and CAD patches of
// every code: many small regions for the fills, thinning and fits.
TEST(InspectRobustness, SpeckledImagesAndArbitraryCadCodes) {
    for (unsigned seed = 300; seed < 308; ++seed) {
        SCOPED_TRACE(seed);
        Rng rng(seed);
        std::vector<Pt> spots;
        const SceneBuilder b = randomBoard(rng, 260, 260, 260, 260, spots);
        // Noise is written straight into the run's images, because the builder's features and
        // flaws give no stray gray levels or CAD codes of this kind. It must come before the call
        // but needs no matching change in the scene.
        InspectRun run(b, seed % 2 == 0 ? sensitive() : randomArgs(rng));
        const double density = rng.uniform(0.01, 0.3);
        // From 1 to 30 percent of the pixels change, half of them to 0 and half to any other
        // level, which breaks the copper and the background alike.
        for (uint8_t& v : run.img.pixels)
            if (rng.chance(density)) v = uint8_t(rng.chance(0.5) ? 0 : rng.range(1, 255));
        const int patches = rng.range(1, 6);
        for (int k = 0; k < patches; ++k) {
            const int x0 = rng.range(0, 250), y0 = rng.range(0, 250);
            // Held at 259, the last column and row of the 260 pixel CAD, as the loops below
            // include their end.
            const int x1 = std::min(x0 + rng.range(0, 60), 259),
                      y1 = std::min(y0 + rng.range(0, 60), 259);
            const bool noise = rng.chance(0.5);
            const uint8_t code = uint8_t(rng.range(0, 255));
            // Either one code over the whole patch, which can swallow a feature, or a new code for
            // each pixel, which leaves regions of a single pixel.
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    run.cad.at(x, y) = noise ? uint8_t(rng.range(0, 255)) : code;
        }
        addRandomCandidates(rng, run, spots, 14);
        runChecked(run);
    }
}

// Images at and around the smallest size with an inspected pixel (94), CADs
// smaller than the image, larger, or a single pixel.
TEST(InspectRobustness, TinyImagesAndCads) {
    struct Size {
        int cadW, cadH, imgW, imgH;
    };
    // At 93 no pixel is 47 away from both borders, and at 94 only pixel 47 is. The mixed rows make
    // one side tiny while the other is not, and the 1 by 1 CAD leaves nearly every CAD window
    // outside it.
    const Size sizes[] = {{93, 93, 93, 93},    {94, 94, 94, 94},     {95, 95, 95, 95},
                          {100, 120, 96, 121}, {1, 1, 120, 120},     {30, 200, 100, 100},
                          {300, 300, 94, 200}, {121, 119, 121, 119}, {240, 20, 130, 130}};
    // Counts on through sizes and repeats, 100 to 117, and so stays clear of the seeds the other
    // tests use.
    unsigned seed = 100;
    for (const Size& s : sizes) {
        for (int repeat = 0; repeat < 2; ++repeat, ++seed) {
            SCOPED_TRACE(seed);
            Rng rng(seed);
            std::vector<Pt> spots;
            const SceneBuilder b = randomBoard(rng, s.cadW, s.cadH, s.imgW, s.imgH, spots);
            InspectRun run(b, randomArgs(rng));
            addRandomCandidates(rng, run, spots, 8);
            // Steps across the left border of the inspected area at half height: 46 is outside and
            // 47 is the first column inside. Random candidates might miss this step, so it is
            // placed for every size.
            for (int x = 46; x <= 49; ++x)
                run.candidate({double(x), double(s.imgH) / 2}, {double(x), double(s.imgH) / 2});
            // The top right corner of the inspected area, the last column and the first row at
            // once. For an image 94 wide this is (47, 47).
            run.candidate({double(s.imgW - 47), 47}, {double(s.imgW - 47), 47});
            runChecked(run);
        }
    }
}

}  // namespace
