// The ring stage of the first classifier: round pads whose CAD skeleton
// rings a drilled hole. The image hole's fit, gap and centre, the deviations
// of the hole rim and the ring's edge, and the comparison with the holes
// filled when the CAD does not confirm the ring's edge.
#include <gtest/gtest.h>

#include <functional>

#include "first_classifier_call.h"

namespace {

using first_classifier_call::Call;
using enum tarvik::InspectParam;
using first_classifier_call::ellipse;
using first_classifier_call::sector;
using region_sketch::box;
using region_sketch::disc;
using region_sketch::Gray;

// A closed ring: pad radius 32 around a hole of radius 18 at the centre.
void ring(Gray& g) {
    disc(g, 60, 60, 32, 255);
    disc(g, 60, 60, 18, 0);
}
// The same ring open at one end: a line joins it from the left.
void ringWithLine(Gray& g) {
    ring(g);
    box(g, 0, 56, 30, 63, 255);
}
// Copper growing 3 px into the hole on the right.
void intrusion(Gray& g) { sector(g, 60, 60, 18, -30, 30, 255), disc(g, 60, 60, 15, 0); }
// The ring's outer edge 3 px in at the bottom.
void outerDent(Gray& g) {
    sector(g, 60, 60, 32, 60, 120, 0);
    sector(g, 60, 60, 29, 60, 120, 255);
    disc(g, 60, 60, 18, 0);
}

struct Case {
    const char* name;
    std::function<void(Call&)> draw;
    int code;
    float scoreLow, scoreHigh;
};

void runCases(const Case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.name);
        Call c;
        c.featureClass = 3;
        k.draw(c);
        c.run();
        EXPECT_EQ(c.code, k.code);
        EXPECT_GE(c.score, k.scoreLow);
        EXPECT_LE(c.score, k.scoreHigh);
    }
}

TEST(FirstClassifierRing, HoleFitGapAndCentre) {
    const auto image = [](std::function<void(Gray&)> draw) {
        return [draw](Call& c) {
            ring(c.cad);
            draw(c.image);
        };
    };
    const Case cases[] = {
        {"no image hole: the hole fit fails", image([](Gray& g) { disc(g, 60, 60, 32, 255); }), 11,
         999.0f, 999.0f},
        {"a hole seen on fewer than 10 rays fails too", image([](Gray& g) {
             disc(g, 60, 60, 32, 255);
             sector(g, 60, 60, 18, -25, 25, 0);
             disc(g, 60, 60, 10, 255);
         }),
         11, 999.0f, 999.0f},
        {"5 consecutive rays without a hole point: a gap of 36 degrees",
         [](Call& c) {
             ring(c.cad);
             ring(c.image);
             sector(c.image, 60, 60, 60, -0.5, 36.5, 0);
             c.param(kRingGapDegrees, 36.0f);
         },
         11, 36.0f, 36.0f},
        {"a single ray with a point between missing ones counts as missing",
         [](Call& c) {
             ring(c.cad);
             ring(c.image);
             sector(c.image, 60, 60, 60, 0.0, 14.4, 0);
             sector(c.image, 60, 60, 60, 21.6, 36.0, 0);
             c.param(kRingGapDegrees, 36.0f);
         },
         11, 36.0f, 36.0f},
        {"a gap below kRingGapDegrees",
         [](Call& c) {
             ring(c.cad);
             ring(c.image);
             sector(c.image, 60, 60, 60, -0.5, 36.5, 0);
             c.param(kRingGapDegrees, 36.5f);
         },
         0, 0.0f, 0.0f},
        {"a hole 3 px off the CAD hole gives 10 before any edge test",
         [](Call& c) {
             ring(c.cad);
             disc(c.image, 60, 60, 32, 255);
             disc(c.image, 63, 60, 18, 0);
             c.param(kRingHoleOffset, 2.5f)
                 .param(kClosedRingExtra, 0.0f)
                 .param(kClosedRingMissing, 0.0f);
         },
         10, 2.5f, 3.5f},
    };
    runCases(cases, std::size(cases));
}

TEST(FirstClassifierRing, RimAndEdgeDeviations) {
    const auto draw = [](void (*cad)(Gray&), std::function<void(Gray&)> extra) {
        return [cad, extra](Call& c) {
            cad(c.cad);
            cad(c.image);
            extra(c.image);
            c.param(kClosedRingExtra, 2.0f)
                .param(kClosedRingMissing, 2.0f)
                .param(kOpenRingExtra, 2.0f)
                .param(kOpenRingMissing, 2.0f);
        };
    };
    const auto both = [](Gray& g) {
        intrusion(g);
        outerDent(g);
    };
    const Case cases[] = {
        {"matching ring", draw(ring, [](Gray&) {}), 0, 0.0f, 0.0f},
        {"closed ring: copper in the hole gives 14", draw(ring, intrusion), 14, 2.5f, 5.0f},
        {"closed ring: the outer edge inside its circle gives 15, over the pending 14",
         draw(ring, both), 15, 2.5f, 5.0f},
        {"open ring: copper in the hole gives 16", draw(ringWithLine, intrusion), 16, 2.5f, 5.0f},
        {"open ring: with the edge dent, 17", draw(ringWithLine, both), 17, 2.5f, 5.0f},
    };
    runCases(cases, std::size(cases));
}

// A ring the CAD confirms, with nothing over the ring thresholds, goes on to
// the zoomed widths, which judge it as a round pad. The hole is small enough
// for its rim to lie in the central part the widths are measured on.
TEST(FirstClassifierRing, VerifiedRingGoesOnToTheWidths) {
    Call c;
    c.featureClass = 3;
    disc(c.cad, 60, 60, 30, 255);
    disc(c.cad, 60, 60, 10, 0);
    c.image = c.cad;
    sector(c.image, 60, 60, 10, -30, 30, 255);
    disc(c.image, 60, 60, 7, 0);
    c.param(kRoundPadExtra, 2.0f);
    c.run();
    EXPECT_EQ(c.code, 8);
    EXPECT_GT(c.score, 2.0f);
    EXPECT_GT(c.offsetX, 0);
}

// An elliptical pad: its skeleton rings the hole, but its outer edge fits
// no circle, so the pads are compared with their holes filled.
TEST(FirstClassifierRing, UnconfirmedRingComparedWithHolesFilled) {
    const auto pad = [](Gray& g, double cx, double hole) {
        ellipse(g, cx, 60, 30, 24, 255);
        disc(g, cx, 60, hole, 0);
    };
    struct Case {
        const char* name;
        std::function<void(Call&)> draw;
        int code;
    };
    const Case cases[] = {
        {"the window centre in the image hole: no flaw",
         [&](Call& c) {
             pad(c.cad, 60, 12);
             pad(c.image, 60, 12);
             box(c.image, 26, 55, 31, 65, 255);
         },
         0},
        {"centre outside the image hole, matching pads",
         [&](Call& c) {
             pad(c.cad, 72, 12);
             pad(c.image, 72, 8);
         },
         0},
        {"centre outside the image hole, extra material at the outline",
         [&](Call& c) {
             pad(c.cad, 72, 12);
             pad(c.image, 72, 8);
             box(c.image, 37, 55, 42, 65, 255);
         },
         14},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Call c;
        c.featureClass = 3;
        c.offsetX = c.offsetY = 7;
        k.draw(c);
        c.param(kRingHoleOffset, 10.0f)
            .param(kClosedRingExtra, 2.0f)
            .param(kClosedRingMissing, 2.0f);
        c.run();
        EXPECT_EQ(c.code, k.code);
        if (k.code == 0) {
            EXPECT_EQ(c.score, 0.0f);
            EXPECT_EQ(c.offsetX, 7);
            continue;
        }
        // The blob reaches 5 px beyond the CAD outline at column 42.
        EXPECT_GE(c.score, 3.0f);
        EXPECT_LE(c.score, 6.0f);
        EXPECT_GE(c.offsetX, -24);
        EXPECT_LE(c.offsetX, -16);
        EXPECT_LE(std::abs(c.offsetY), 3);
    }
}

}  // namespace
