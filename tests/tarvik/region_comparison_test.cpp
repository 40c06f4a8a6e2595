/*
 * Exercises four window routines, scanWindowRuns, checkCadRegionAtCentre, compareRegionsPrep and
 * compareRegions, mostly through case tables. A case sketches its input with small Draw callbacks
 * on square planes, passes the raw pixel buffers to the routine, then checks the return value, a
 * plane or both against an expectation sketched the same way. Buffers can be changed in place, so
 * a test copies what it needs for the comparison before the call. The compare helper wraps
 * compareRegions for one-byte pixels; the last two tests call it directly because their rows are
 * wider than one byte per pixel.
 */
#include "inspection/inspect/checks/region_comparison.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "region_sketch.h"

namespace {

using region_sketch::box;
using region_sketch::Gray;
using region_sketch::line;
using region_sketch::plane;
using Draw = std::function<void(Gray&)>;

// Draws nothing yet is still callable, unlike a null Draw. As a change to expect, it means the
// plane must come back as it went in.
const Draw kNone = [](Gray&) {};

// Scratch space of three int16_t values per pixel, so 43200 for a 120 by 120 plane. The cast comes
// first so that the product is formed in size_t, not in int.
std::vector<int16_t> stackFor(int width, int height) {
    return std::vector<int16_t>(size_t(width) * height * 3);
}

TEST(ScanWindowRuns, CaseTable) {
    struct Case {
        const char* name;
        int bandX, bandY;
        Draw draw;
        Draw expect;  // drawn over a copy of the input
    };
    // The lower edge lies in row 59, which makes row 60 the first empty row and the place for the
    // bumps.
    const Draw edgeAbove = [](Gray& g) { box(g, 20, 20, 100, 59, 255); };
    const Case cases[] = {
        {"one-pixel bump below a horizontal edge is removed", 0, 0,
         [&](Gray& g) {
             edgeAbove(g);
             g.at(60, 60) = 255;
         },
         [](Gray& g) { g.at(60, 60) = 0; }},
        {"the same bump between material above and below stays", 0, 0,
         [&](Gray& g) {
             edgeAbove(g);
             // Material resumes at row 61, so row 60 is a gap one row high and the bump at (60,
             // 60) touches both sides of it.
             box(g, 20, 61, 100, 80, 255);
             g.at(60, 60) = 255;
         },
         kNone},
        {"a 3-pixel step goes, a 4-pixel run stays", 0, 0,
         [&](Gray& g) {
             edgeAbove(g);
             // Columns 60 to 62 make a run of 3 and columns 70 to 73 a run of 4, which pins the
             // length limit from both sides in one plane.
             line(g, 60, 60, 62, 60, 255);
             line(g, 70, 60, 73, 60, 255);
         },
         [](Gray& g) { line(g, 60, 60, 62, 60, 0); }},
        {"a run at the first scanned column stays", 10, 10,
         [](Gray& g) {
             // With a band of 10 the bump sits in column 11, the first one scanned. The next case
             // moves only the bump, to column 12, and there it must go.
             box(g, 11, 20, 40, 59, 255);
             g.at(11, 60) = 255;
         },
         kNone},
        {"one column further in it goes", 10, 10,
         [](Gray& g) {
             box(g, 11, 20, 40, 59, 255);
             g.at(12, 60) = 255;
         },
         [](Gray& g) { g.at(12, 60) = 0; }},
        {"a one-pixel hole takes its left neighbour's value", 0, 0,
         [](Gray& g) {
             box(g, 40, 40, 80, 80, 255);
             // The left neighbour is set to 200 while the other neighbours are 255, so the
             // expected 200 can only have been copied from the left.
             g.at(59, 60) = 200;
             g.at(60, 60) = 0;
         },
         [](Gray& g) { g.at(60, 60) = 200; }},
        {"column pass: a bump beside a vertical edge is removed", 0, 0,
         [](Gray& g) {
             box(g, 20, 20, 59, 100, 255);
             g.at(60, 60) = 255;
         },
         [](Gray& g) { g.at(60, 60) = 0; }},
        {"column pass in column 0: outside the window counts as empty", 0, 0,
         [](Gray& g) {
             // The box starts in column 1, so the bump in column 0 has material on its right and
             // the edge of the plane on its left.
             box(g, 1, 20, 40, 80, 255);
             g.at(0, 60) = 255;
         },
         [](Gray& g) { g.at(0, 60) = 0; }},
        {"negative bands read as 0", -3, -7,
         [&](Gray& g) {
             // Same sketch and same expected result as the first case, which runs with bands of 0.
             edgeAbove(g);
             g.at(60, 60) = 255;
         },
         [](Gray& g) { g.at(60, 60) = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gray g = plane(120);
        c.draw(g);
        // The expectation starts as a copy of the input, so a pixel changed anywhere outside the
        // drawn difference fails the case too.
        Gray expected = g;
        c.expect(expected);
        tarvik::scanWindowRuns(g.data(), c.bandX, c.bandY);
        EXPECT_EQ(g.pixels, expected.pixels);
    }
}

TEST(CheckCadRegionAtCentre, CaseTable) {
    // The piece whose edge is nearest the centre: Q = (64, 64).
    const Draw nearestPiece = [](Gray& g) { box(g, 64, 40, 100, 80, 160); };
    // The inner lambda captures by value because the corner coordinates are parameters of this
    // call and are gone by the time the table runs the Draw.
    auto withSecond = [&](int x0, int y0, int x1, int y1) {
        return Draw([=](Gray& g) {
            nearestPiece(g);
            box(g, x0, y0, x1, y1, 170);
        });
    };
    struct Case {
        const char* name;
        Draw draw;
        int reach;
        bool compact;
    };
    // Rings are square and counted from Q, not from the centre. A piece ending at column 34 is 64
    // - 34 = 30 away: reach 31 finds it and reach 30 does not, so the reach itself is exclusive.
    // The clamp to 60 works the same way: a piece ending at column 4 lies on ring 60 and is
    // missed, one ending at column 5 lies on ring 59 and is found.
    const Case cases[] = {
        {"reach 0", nearestPiece, 0, false},
        {"only the nearest piece", nearestPiece, 30, true},
        {"a second piece 3 rings from Q is erased too", withSecond(61, 67, 62, 68), 30, true},
        {"a second piece on ring 30, reach 31", withSecond(30, 60, 34, 70), 31, false},
        {"the same with reach 30 stops short of it", withSecond(30, 60, 34, 70), 30, true},
        {"a piece on ring 60: reach 100 is clamped to 60", withSecond(0, 60, 4, 70), 100, true},
        {"a piece on ring 59 within the clamped reach", withSecond(0, 60, 5, 70), 100, false},
        {"centre on material: the piece around it is erased",
         [](Gray& g) { box(g, 40, 40, 80, 80, 255); }, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The work plane starts filled with 9, so the result must not depend on its being cleared
        // beforehand.
        Gray cad = plane(120), work = plane(120, 9);
        c.draw(cad);
        const Gray before = cad;
        std::vector<int16_t> stack = stackFor(120, 120);
        EXPECT_EQ(tarvik::checkCadRegionAtCentre(stack.data(), work.data(), cad.data(), c.reach),
                  c.compact);
        // Whatever is erased during the check, the caller's CAD plane must hold its original
        // pixels afterwards.
        EXPECT_EQ(cad.pixels, before.pixels);
    }
}

TEST(CompareRegionsPrep, CaseTable) {
    const Draw pieceA = [](Gray& g) { box(g, 10, 50, 30, 70, 255); };
    const Draw pieceB = [](Gray& g) { box(g, 70, 50, 100, 70, 255); };
    const Draw both = [&](Gray& g) {
        pieceA(g);
        pieceB(g);
    };
    struct Case {
        const char* name;
        int band;
        Draw cad, skeleton, kept;
    };
    const Case cases[] = {
        {"the piece with the most skeleton overlap", 0, both,
         [](Gray& g) {
             // Piece A gets 6 skeleton pixels and piece B gets 21, so B alone is kept.
             line(g, 20, 60, 25, 60, 3);
             line(g, 75, 60, 95, 60, 3);
         },
         pieceB},
        {"no overlap: every piece stays", 0, both, [](Gray& g) { line(g, 10, 100, 100, 100, 3); },
         both},
        {"one touch only: the touched piece goes, the piece nearest the centre stays", 0,
         [](Gray& g) {
             // The centre is (60, 60): the right-hand piece begins 5 columns from it, while the
             // touched one ends 30 columns away. A single touch is not enough to win by overlap.
             box(g, 10, 50, 30, 70, 255);
             box(g, 65, 50, 100, 70, 255);
         },
         [](Gray& g) { g.at(20, 60) = 3; }, [](Gray& g) { box(g, 65, 50, 100, 70, 255); }},
        {"one touch of the piece nearest the centre: it joins the untouched ones", 0,
         [](Gray& g) {
             box(g, 62, 50, 80, 70, 255);
             box(g, 90, 50, 110, 70, 255);
         },
         [](Gray& g) { g.at(70, 60) = 3; },
         [](Gray& g) {
             box(g, 62, 50, 80, 70, 255);
             box(g, 90, 50, 110, 70, 255);
         }},
        {"overlap inside the bands is not counted", 35, both,
         [](Gray& g) {
             // Piece A has 21 skeleton pixels, but they end at column 30, inside the band of 35.
             // The 3 on piece B are what counts; without the band A would win.
             line(g, 10, 60, 30, 60, 3);
             line(g, 75, 60, 77, 60, 3);
         },
         pieceB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gray cad = plane(120), skeleton = plane(120), expected = plane(120);
        c.cad(cad);
        c.skeleton(skeleton);
        c.kept(expected);
        // The labels plane enters as a copy of the CAD plane, while the result is read back from
        // the CAD plane itself.
        Gray labels = cad;
        std::vector<int16_t> stack = stackFor(120, 120);
        tarvik::compareRegionsPrep(stack.data(), skeleton.data(), labels.data(), cad.data(), c.band,
                                   c.band);
        EXPECT_EQ(cad.pixels, expected.pixels);
    }
}

TEST(CompareRegionsPrep, PiecesFromThe98thOnShareTheLastLabel) {
    // 110 one-pixel pieces, each met once by the skeleton, then a 3-pixel
    // piece covered by it: it shares label 99 with the pieces from the 98th
    // on, and they are kept together.
    Gray cad = plane(120), skeleton = plane(120), expected = plane(120);
    // Steps of 4 keep the pixels apart, 25 to a row, so the index follows row order. Index 97 is
    // the 98th piece, at (98, 32).
    for (int i = 0; i < 110; ++i) {
        const int x = 10 + 4 * (i % 25), y = 20 + 4 * (i / 25);
        cad.at(x, y) = skeleton.at(x, y) = 255;
        if (i >= 97) expected.at(x, y) = 255;
    }
    // With a label of its own this piece would win alone, 3 hits against 1. Sharing label 99 it
    // brings the 13 pixels from index 97 on with it, so 16 pixels remain.
    line(cad, 10, 40, 12, 40, 255);
    line(skeleton, 10, 40, 12, 40, 1);
    line(expected, 10, 40, 12, 40, 255);
    Gray labels = cad;
    std::vector<int16_t> stack = stackFor(120, 120);
    tarvik::compareRegionsPrep(stack.data(), skeleton.data(), labels.data(), cad.data(), 0, 0);
    EXPECT_EQ(cad.pixels, expected.pixels);
}

// Results of one compareRegions call. The seed list has room for ten x, y pairs and is prefilled
// with -1, so an entry that was not written shows up.
struct Comparison {
    int m = 0;
    bool cadPieceEmpty = false, noMatch = false;
    Gray imgOut;
    std::vector<int> seeds = std::vector<int>(20, -1);
};

// The CAD piece is taken by value and the image is copied into both the mask and the output, so
// the caller's planes survive a call that gets writable pointers. A null cadAll is passed on as
// null.
Comparison compare(Gray cadPiece, const Gray& img, const Gray* cadAll = nullptr, int band = 0) {
    Comparison r;
    Gray mask = img;
    r.imgOut = img;
    std::vector<int16_t> stack = stackFor(img.width, img.height);
    r.m = tarvik::compareRegions(stack.data(), cadAll ? cadAll->data() : nullptr, cadPiece.data(),
                                 mask.data(), r.imgOut.data(), img.width, img.stride, img.height,
                                 band, band, &r.cadPieceEmpty, &r.noMatch, r.seeds.data());
    return r;
}

TEST(CompareRegions, CaseTable) {
    const Draw horizontal = [](Gray& g) { box(g, 0, 50, 119, 59, 255); };
    // Columns 58 to 61 and rows 62 to 68: 4 wide and 7 high, with rows 60 and 61 empty between it
    // and the horizontal piece.
    const Draw blob7x4 = [](Gray& g) { box(g, 58, 62, 61, 68, 255); };
    const Draw smallCad = [](Gray& g) { box(g, 40, 40, 49, 49, 255); };
    // Touches the right border in the same rows, 80 to 85, as the left-border blob used below.
    // Only the side differs, so "before" and "after" in the case names mean left and right of the
    // central blob.
    const Draw rightBorderBlob = [](Gray& g) { box(g, 100, 80, 119, 85, 255); };
    auto all = [](std::vector<Draw> parts) {
        // Captures the parts by value, since the vector is a parameter that ends with this call.
        return Draw([parts](Gray& g) {
            for (const Draw& d : parts) d(g);
        });
    };
    struct Case {
        const char* name;
        int n;
        Draw cad, img, cadAll, imgOut;  // cadAll null: none passed
        int m;
        bool cadPieceEmpty, noMatch;
    };
    // Besides lengths in pixels, m can be 99999 or -99999. With no image material, a CAD piece of
    // 300 pixels gives -99999 and one of 200 gives 0. Unmatched image pieces are expected to
    // vanish from the output, even where m is 0.
    const Case cases[] = {
        {"empty CAD piece, an image line across the inner area", 120, kNone,
         [](Gray& g) { box(g, 0, 58, 119, 62, 255); }, nullptr,
         [](Gray& g) { box(g, 0, 58, 119, 62, 255); }, 99999, true, false},
        {"empty CAD piece: the piece nearest the centre is measured, the other dropped", 120, kNone,
         [](Gray& g) {
             // The near piece is 3 by 3, which gives m = 3. Both pieces are missing from the
             // expected output.
             box(g, 62, 62, 64, 64, 255);
             box(g, 10, 10, 12, 12, 255);
         },
         nullptr, kNone, 3, true, true},
        {"CAD piece of 300 pixels, no image material", 120,
         [](Gray& g) { box(g, 45, 55, 74, 64, 255); }, kNone, nullptr, kNone, -99999, false, true},
        {"CAD piece of 200 pixels, no image material", 120,
         [](Gray& g) { box(g, 45, 55, 64, 64, 255); }, kNone, nullptr, kNone, 0, false, true},
        {"blob 7 high and 4 wide beside a horizontal CAD piece", 120, horizontal,
         all({horizontal, blob7x4}), nullptr, horizontal, 7, false, false},
        {"the same blob on another CAD piece is no difference", 120, horizontal,
         all({horizontal, blob7x4}), all({horizontal, blob7x4}), horizontal, 0, false, false},
        {"the same on a 240 plane, blob 14 high", 240,
         [](Gray& g) { box(g, 0, 100, 239, 119, 255); },
         [](Gray& g) {
             // Rows 124 to 137 give 14, twice the result on the 120 plane: the length is in pixels
             // of the plane and is not scaled back.
             box(g, 0, 100, 239, 119, 255);
             box(g, 118, 124, 121, 137, 255);
         },
         nullptr, [](Gray& g) { box(g, 0, 100, 239, 119, 255); }, 14, false, false},
        {"border blob after a central one, nothing matched", 120, smallCad,
         all({blob7x4, rightBorderBlob}), nullptr, kNone, 99999, false, true},
        {"border blob before the central one", 120, smallCad,
         all({blob7x4, [](Gray& g) { box(g, 0, 80, 20, 85, 255); }}), nullptr, kNone, 7, false,
         true},
        {"border blob after a central one, the CAD piece matched", 120, smallCad,
         all({smallCad, blob7x4, rightBorderBlob}), nullptr, smallCad, 7, false, false},
        {"a small piece wholly on the CAD piece does not match", 120,
         [](Gray& g) { box(g, 45, 55, 74, 64, 255); }, [](Gray& g) { box(g, 50, 58, 51, 62, 255); },
         nullptr, kNone, -99999, false, true},
        {"20 pixels, 4 of them off the CAD piece, match", 120,
         [](Gray& g) { box(g, 45, 55, 74, 64, 255); }, [](Gray& g) { box(g, 50, 54, 53, 58, 255); },
         nullptr, [](Gray& g) { box(g, 50, 54, 53, 58, 255); }, 0, false, false},
        {"a piece spanning the rows matches CAD material at both ends", 120,
         [](Gray& g) {
             // The CAD material covers rows 0 to 10 and 109 to 119, and the image line between
             // them is kept whole. In the next case only the upper end exists, so the line is cut
             // after row 20, ten rows past the CAD material.
             line(g, 60, 0, 60, 10, 255);
             line(g, 60, 109, 60, 119, 255);
         },
         [](Gray& g) { line(g, 60, 0, 60, 119, 255); }, nullptr,
         [](Gray& g) { line(g, 60, 0, 60, 119, 255); }, 0, false, false},
        {"with CAD material at one end only, the 10 pixels beyond it match", 120,
         [](Gray& g) { line(g, 60, 0, 60, 10, 255); },
         [](Gray& g) { line(g, 60, 0, 60, 119, 255); }, nullptr,
         [](Gray& g) { line(g, 60, 0, 60, 20, 255); }, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gray cad = plane(c.n), img = plane(c.n), cadAll = plane(c.n), imgOut = plane(c.n);
        c.cad(cad);
        c.img(img);
        // A null Draw is tested here and again below, so such a case passes a null pointer rather
        // than an empty plane.
        if (c.cadAll) c.cadAll(cadAll);
        c.imgOut(imgOut);
        const Comparison r = compare(cad, img, c.cadAll ? &cadAll : nullptr);
        EXPECT_EQ(r.m, c.m);
        EXPECT_EQ(r.cadPieceEmpty, c.cadPieceEmpty);
        EXPECT_EQ(r.noMatch, c.noMatch);
        EXPECT_EQ(r.imgOut.pixels, imgOut.pixels);
    }
}

// The pixels lie two columns apart and so do not touch. Eleven pieces compete for ten places: the
// list runs from x = 66 down to 48, and the first piece, at 46, has dropped out.
TEST(CompareRegions, SeedListHoldsTheTenNewestPiecesFirst) {
    Gray cad = plane(120), img = plane(120);
    box(cad, 0, 50, 119, 59, 255);
    box(img, 0, 50, 119, 59, 255);
    for (int x = 46; x <= 66; x += 2) img.at(x, 66) = 255;  // 11 one-pixel pieces
    const Comparison r = compare(cad, img);
    EXPECT_EQ(r.m, 1);
    std::vector<int> expected;
    for (int x = 66; x >= 48; x -= 2) expected.insert(expected.end(), {x, 66});
    EXPECT_EQ(r.seeds, expected);
}

// The CAD and mask planes still use one byte per pixel, in the first 120 bytes of a 360-byte row;
// only the output holds three. An index of 3 * x therefore applies to the output alone.
TEST(CompareRegions, ThreeBytePixelsAreMaskedWhole) {
    // Width 120 with a stride of three bytes per pixel for all planes.
    const int w = 120, stride = 360;
    Gray cad(w, stride, w), mask(w, stride, w), out(w, stride, w);
    auto colour = [&](int x0, int y0, int x1, int y1, uint8_t b, uint8_t g, uint8_t r) {
        box(mask, x0, y0, x1, y1, 255);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                out.at(3 * x, y) = b;
                out.at(3 * x + 1, y) = g;
                out.at(3 * x + 2, y) = r;
            }
    };
    box(cad, 0, 50, 119, 59, 255);
    // The matched band has zero in two of its three bytes and must keep its 200, while the blob
    // must lose all three of its bytes.
    colour(0, 50, 119, 59, 0, 200, 0);
    colour(58, 62, 61, 68, 10, 20, 30);
    Gray expected(w, stride, w);
    for (int y = 50; y <= 59; ++y)
        for (int x = 0; x < w; ++x) expected.at(3 * x + 1, y) = 200;
    std::vector<int16_t> stack = stackFor(w, w);
    // Starts as true so that the check for false proves the routine wrote the flag.
    bool empty = true, noMatch = true;
    // Null is passed both for the full CAD plane and for the seed list, so neither is required.
    const int m = tarvik::compareRegions(stack.data(), nullptr, cad.data(), mask.data(), out.data(),
                                         w, stride, w, 0, 0, &empty, &noMatch, nullptr);
    EXPECT_EQ(m, 7);
    EXPECT_FALSE(noMatch);
    EXPECT_EQ(out.pixels, expected.pixels);
}

// The image band equals the CAD band exactly, yet the result is the no-match one, -99999, because
// the stride is neither one nor three bytes per pixel.
TEST(CompareRegions, OtherPixelSizesMaskNothingAndFindNoMatch) {
    const int w = 120, stride = 240;  // two bytes per pixel
    Gray cad(w, stride, w), mask(w, stride, w);
    box(cad, 0, 50, 119, 59, 255);
    box(mask, 0, 50, 119, 59, 255);
    Gray out = mask;
    // Byte 200 lies beyond the 120 columns but inside the 240-byte row, so the comparison also
    // covers the rest of the row.
    out.at(200, 10) = 7;
    const Gray before = out;
    std::vector<int16_t> stack = stackFor(w, w);
    // The flag starts as false here, the opposite of the value expected.
    bool empty = true, noMatch = false;
    EXPECT_EQ(tarvik::compareRegions(stack.data(), nullptr, cad.data(), mask.data(), out.data(), w,
                                     stride, w, 0, 0, &empty, &noMatch, nullptr),
              -99999);
    EXPECT_TRUE(noMatch);
    EXPECT_EQ(out.pixels, before.pixels);
}

}  // namespace
