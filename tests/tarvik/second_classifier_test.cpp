/*
 * Checks the second classifier, first stage by stage and then as a whole. The stage tests cover
 * filling pads, testing whether a line passes the centre, comparing half-widths and deciding on
 * edge differences; StageBench supplies the planes in the state those last two expect. The tests
 * of the whole call go through classify, which sets up the work planes and collects code, score
 * and offset in an Outcome. A code window has 120 pixels a side and the CAD and image planes 240,
 * so box limits double between them. Most expected scores are worked out by hand from box sizes,
 * so changing a box means working its score out again.
 */
#include "inspection/inspect/second_classifier/classifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <ostream>
#include <random>
#include <vector>

#include "imaging/thinning.h"
#include "inspection/inspect/second_classifier/pad_fill.h"
#include "inspection/inspect/second_classifier/width_decisions.h"
#include "inspection/inspect/windows/skeleton_tools.h"
#include "region_sketch.h"

namespace {

using region_sketch::box;
using region_sketch::Gray;
using region_sketch::line;
using region_sketch::plane;
using tarvik::InspectParam;
using enum tarvik::InspectParam;

// Twice the side of the code window: code (x, y) covers plane columns 2x and 2x + 1 and rows 2y
// and 2y + 1.
constexpr int kSide = 240;
constexpr size_t kPlaneBytes = size_t(kSide) * kSide;
// Preset outputs. No score here is negative and no expected offset is 77, so these values show
// that a call left an output alone.
constexpr float kUnwrittenScore = -7.0f;
constexpr int kUnwrittenOffset = 77;

// A CAD plane at twice the scale of its code window: set where a code is.
Gray zoomed(const Gray& codes) {
    // Halving the coordinates repeats each code over a 2 by 2 block. Pads and lines both become
    // 255; the plane does not keep the kind of code.
    Gray p = plane(kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) p.at(x, y) = codes.at(x / 2, y / 2) != 0 ? 255 : 0;
    return p;
}

// The plane moved by (dx, dy), with 0 coming in.
Gray shifted(const Gray& g, int dx, int dy) {
    Gray out = plane(kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Reads backwards from the target, so a target pixel with no source keeps the 0 that
            // plane gave it.
            const int sx = x - dx, sy = y - dy;
            if (sx >= 0 && sx < kSide && sy >= 0 && sy < kSide) out.at(x, y) = g.at(sx, sy);
        }
    return out;
}

// A horizontal line across the code window, `thickness` window rows around
// row 60.
Gray horizontalLineCodes(int thickness) {
    // For a thickness of 10 this sets code rows 55 to 64, which become plane rows 110 to 129. For
    // 1 it sets row 60 alone, plane rows 120 and 121.
    Gray codes = plane(120);
    box(codes, 0, 60 - thickness / 2, 119, 60 - thickness / 2 + thickness - 1, 170);
    return codes;
}

Gray verticalLineCodes(int thickness) {
    Gray codes = plane(120);
    box(codes, 60 - thickness / 2, 0, 60 - thickness / 2 + thickness - 1, 119, 170);
    return codes;
}

// Every threshold out of the way unless a case sets it.
tarvik::InspectParams farThresholds() {
    // The scores in these tests stay far below 100, so a threshold left at this value cannot be
    // exceeded. A case then shows the effect of just the thresholds it lowers.
    const std::vector<float> host(tarvik::InspectParams::kCount, 100.0f);
    return tarvik::InspectParams::fromHost(host.data(), int(host.size()));
}

struct Outcome {
    int code;
    float score;
    int offsetX, offsetY;
    // Compares the score exactly. That suits preset values and an exact 0; computed scores are
    // compared field by field with a float tolerance instead.
    bool operator==(const Outcome&) const = default;
};

// Lets a failed comparison print the values instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << "code " << o.code << " score " << o.score << " offset (" << o.offsetX << ", "
              << o.offsetY << ")";
}

constexpr Outcome kNoFlaw{0, kUnwrittenScore, kUnwrittenOffset, kUnwrittenOffset};

// A flaw of width belongs to the whole line and has no position, so the offsets are expected to
// stay unwritten.
Outcome widthCode(int code, float score) {
    return {code, score, kUnwrittenOffset, kUnwrittenOffset};
}

// Inputs of one call with nothing in them to report: empty planes, distant thresholds and no band.
// A test changes only what it is about.
struct SecondClassifierCall {
    Gray codes = plane(120);
    Gray cad = plane(kSide);
    Gray image = plane(kSide);
    tarvik::InspectParams params = farThresholds();
    int band = 0;
    float widthTolerance = 0.0f;
    int thinCadLimit = 0, thinImageLimit = 0;
};

// Runs the classifier as the cascade does: the work planes start as copies.
// `cadAfter` receives the CAD plane as the call leaves it.
Outcome classify(SecondClassifierCall call, Gray* cadAfter = nullptr) {
    // The scratch memory starts as 0xAB, so a classifier that relied on cleared memory would give
    // wrong results here.
    std::vector<uint8_t> scratch(2 * kPlaneBytes, 0xAB);
    std::vector<int32_t> edgePoints(2 * kPlaneBytes);
    // The copies have to be made before the call, because the classifier may change the CAD plane
    // it is given.
    Gray cadWork = call.cad, imageWork = call.image;
    Outcome o{0, kUnwrittenScore, kUnwrittenOffset, kUnwrittenOffset};
    o.code = tarvik::secondClassifierCode(
        scratch.data(), edgePoints.data(), call.codes.data(), call.cad.data(), call.image.data(),
        cadWork.data(), imageWork.data(), call.params, call.band, call.band, &o.score, nullptr, 0,
        call.widthTolerance, &o.offsetX, &o.offsetY, call.thinCadLimit, call.thinImageLimit);
    // The call is held by value, so the caller's planes stay as they were and can be used again.
    // This copy is the only way to see what became of the CAD plane.
    if (cadAfter != nullptr) *cadAfter = call.cad;
    return o;
}

// Thins the strokes to a skeleton first and then weights it, since the second step works on the
// skeleton left in the plane. The argument is a copy, so the caller's plane survives.
Gray halfWidthSkeleton(Gray g) {
    imaging::thinBinaryGray8(g.data(), kSide, kSide, kSide);
    tarvik::weightObliqueEdges(g.data(), kSide, kSide, kSide);
    return g;
}

// The planes and settings of one stage call, with the work planes as the
// classifier leaves them for that stage.
struct StageBench {
    Gray codes = plane(120);
    Gray cad = plane(kSide), image = plane(kSide);
    // These two start empty. A test has to copy cad and image into them, after drawing, before it
    // asks for planes().
    Gray cadWork, imageWork;
    std::vector<uint8_t> scratch = std::vector<uint8_t>(2 * kPlaneBytes);
    std::vector<int16_t> stack = std::vector<int16_t>(3 * kPlaneBytes);
    std::vector<int32_t> edgePoints = std::vector<int32_t>(2 * kPlaneBytes);
    tarvik::InspectParams params = farThresholds();
    std::vector<float> widthTable;
    int thinCadLimit = 0, thinImageLimit = 0;

    // Hands out raw pointers into this bench, with the one scratch vector serving as two planes.
    // The result is good only while the bench lives and its vectors keep their size.
    tarvik::SecondClassifierPlanes planes() {
        return {codes.data(),
                cad.data(),
                image.data(),
                cadWork.data(),
                imageWork.data(),
                scratch.data(),
                scratch.data() + kPlaneBytes,
                stack.data(),
                edgePoints.data()};
    }
    // The number of entries comes from the table's length, so an empty table gives 0 entries. Call
    // this after a case has set its table, because assigning to it later can move the memory.
    tarvik::SecondClassifierLimits limits() {
        return {params,
                tarvik::WidthTable{widthTable.data(),
                                   int(widthTable.size() / tarvik::WidthTable::kEntryFloats)},
                thinCadLimit, thinImageLimit};
    }
};

// ---- pad fill ---------------------------------------------------------------

TEST(SecondClassifierPadFill, PadsAndTheirClosedHolesBecomeSolid) {
    struct Case {
        const char* name;
        std::function<void(Gray& codes, Gray& plane)> draw;
        std::function<void(Gray& expected)> expect;  // drawn over a copy of the input
        bool painted;
    };
    // The third column draws only what should change. The result is true when a pad code is
    // present, even if no pixel changes, as with the open hole and the pad over plain background;
    // for a line code it is false.
    const Case cases[] = {
        {"a pad's closed hole is filled; the background around it is not painted",
         [](Gray& c, Gray& p) {
             // Codes 50 to 69 cover plane pixels 100 to 139, so the pad and its material have the
             // same outline.
             box(c, 50, 50, 69, 69, 160);
             box(p, 100, 100, 139, 139, 255);
             box(p, 115, 115, 124, 124, 0);
         },
         [](Gray& e) { box(e, 115, 115, 124, 124, 255); }, true},
        {"a hole open to the corners through a channel stays open",
         [](Gray& c, Gray& p) {
             box(c, 50, 50, 69, 69, 180);
             box(p, 100, 100, 139, 139, 255);
             box(p, 115, 115, 124, 124, 0);
             // The channel joins the hole to the outside through the top edge at row 100.
             // Background connected to the corners is not a hole, so nothing is filled.
             box(p, 118, 100, 121, 114, 0);
         },
         [](Gray&) {}, true},
        {"line codes paint nothing, their holes stay",
         [](Gray& c, Gray& p) {
             // The hole is closed here too, but 170 marks a line, and a hole in a line may be a
             // flaw that must stay visible.
             box(c, 0, 50, 119, 69, 170);
             box(p, 0, 100, 239, 139, 255);
             box(p, 115, 115, 124, 124, 0);
         },
         [](Gray&) {}, false},
        {"every other non-zero code counts as a pad, background codes too",
         [](Gray& c, Gray& p) {
             box(c, 50, 50, 69, 69, 151);
             box(p, 100, 100, 139, 139, 255);
             box(p, 110, 110, 111, 111, 0);
         },
         [](Gray& e) { box(e, 110, 110, 111, 111, 255); }, true},
        {"a pad code over open background paints nothing",
         [](Gray& c, Gray&) { box(c, 10, 10, 20, 20, 160); }, [](Gray&) {}, true},
        {"a 1 on entry reads as corner background and ends as 0",
         [](Gray&, Gray& p) { p.at(50, 50) = 1; }, [](Gray& e) { e.at(50, 50) = 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gray codes = plane(120), p = plane(kSide);
        c.draw(codes, p);
        // The expected plane starts as the input, so the comparison below also catches changes
        // outside the part a case is about.
        Gray expected = p;
        c.expect(expected);
        EXPECT_EQ(tarvik::fillPads(p.data(), codes.data()), c.painted);
        EXPECT_EQ(p.pixels, expected.pixels);
    }
}

// ---- centre-crossing test -----------------------------------------------------

Gray transposed(const Gray& g) {
    Gray t = plane(kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) t.at(y, x) = g.at(x, y);
    return t;
}

// The test looks at the line's bounding box and direction. A line taken as vertical must hold a
// pixel in row 120, one taken as horizontal a pixel in column 120, and for diagonals nothing is
// required. An empty plane passes, so true does not prove that there is a line.
TEST(LinePassesPlaneCentre, CaseTable) {
    struct Case {
        const char* name;
        std::function<void(Gray&)> draw;
        bool passes;
    };
    // Nearest pixel (130, 119) lies 5.7 degrees off the direction of row 120,
    // so the line counts as vertical and must hold a pixel in that row.
    auto steepPairMissingRow120 = [](Gray& g) {
        // The upper part ends at row 119 and the lower one starts at row 121, so row 120 is the
        // only row missing between them. From the centre, (130, 119) is 10 columns and 1 row away,
        // and atan(1 / 10) is 5.7 degrees.
        line(g, 126, 60, 130, 119, 1);
        line(g, 130, 121, 134, 180, 1);
    };
    const Case cases[] = {
        {"empty plane: the test is skipped", [](Gray&) {}, true},
        {"row 120 from column 125 to 140 spans neither band",
         [](Gray& g) { line(g, 125, 120, 140, 120, 1); }, false},
        {"row 120 from column 110 to 140: spans the columns, holds column 120",
         [](Gray& g) { line(g, 110, 120, 140, 120, 1); }, true},
        {"vertical line in columns 150 to 152: box narrower than 3, row 120 is held",
         [](Gray& g) { box(g, 150, 60, 152, 180, 1); }, true},
        {"narrow vertical line broken at row 120",
         [](Gray& g) {
             // The gap covers rows 116 to 124 and so includes row 120.
             line(g, 150, 60, 150, 115, 1);
             line(g, 150, 125, 150, 180, 1);
         },
         false},
        {"low horizontal line broken at column 120",
         [](Gray& g) {
             line(g, 60, 121, 115, 121, 1);
             line(g, 125, 121, 180, 121, 1);
         },
         false},
        {"box spans no band: a line ending above the centre",
         [](Gray& g) { line(g, 138, 60, 142, 110, 1); }, false},
        {"diagonal through the centre: no requirement",
         [](Gray& g) { line(g, 60, 60, 180, 180, 1); }, true},
        {"diagonal broken at the centre: 45 degrees, still no requirement",
         [](Gray& g) {
             // The break spans the centre, yet at 45 degrees neither the row nor the column is
             // asked for, so the line still passes.
             line(g, 60, 60, 115, 115, 1);
             line(g, 125, 125, 180, 180, 1);
         },
         true},
        {"steep pair within 15 degrees of vertical, row 120 empty", steepPairMissingRow120, false},
        {"the same with a pixel added in row 120",
         [&](Gray& g) {
             steepPairMissingRow120(g);
             // The pixel is 80 columns from the centre. It satisfies the test all the same,
             // because a pixel anywhere in row 120 is enough.
             g.at(200, 120) = 1;
         },
         true},
        {"flat pair within 15 degrees of horizontal, column 120 empty",
         [&](Gray& g) {
             // Swapping x and y turns the steep pair into a flat one, so the same drawing tests
             // the rule for column 120.
             Gray t = plane(kSide);
             steepPairMissingRow120(t);
             g = transposed(t);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gray g = plane(kSide);
        c.draw(g);
        EXPECT_EQ(tarvik::linePassesPlaneCentre(g.data()), c.passes);
    }
}

// ---- half-width comparison ------------------------------------------------------

// Image skeleton half-widths h read as 3h / 3.01 beside a straight stroke, and
// the walk along the CAD line takes them truncated: a CAD line of plane
// thickness 20 reads hw = 30 / 3.01 = 9.9668, an image of thickness 28 walks
// to 13, one of thickness 12 to 5.
constexpr float kHw10 = 30.0f / 3.01f;
// Scores are the change divided by the CAD half-width. The thresholds below sit close round these
// two values: 0.3 and 0.31 round 0.3043, 0.45 and 0.5 round 0.4983.
const float kWider14 = (13.0f - kHw10) / kHw10;   // 0.3043
const float kNarrower6 = (kHw10 - 5.0f) / kHw10;  // 0.4983

TEST(SecondClassifierHalfWidths, CaseTable) {
    struct Case {
        const char* name;
        int cadThickness;  // plane rows around row 120, 0 for no CAD line
        std::function<void(Gray& image)> draw;
        std::function<void(StageBench&)> set;
        float widthFactor;
        int code;
        float score;
    };
    // A thickness of 20 gives rows 110 to 129, 28 gives 106 to 133 and 12 gives 114 to 125, so the
    // edges move by 4 rows on both sides.
    auto band = [](int thickness) {
        return [thickness](Gray& g) {
            box(g, 0, 120 - thickness / 2, 239, 120 - thickness / 2 + thickness - 1, 255);
        };
    };
    // A wider image is compared only with the widening threshold, multiplied by the width factor:
    // 0.3043 exceeds 0.3 but not 0.3 * 1.05 = 0.315. A narrower one takes one of two paths,
    // depending on whether the CAD line counts as thin.
    const Case cases[] = {
        {"equal thin lines at or under kThinCadWidth and kThinImageWidth: 221 with score 0", 2,
         band(2), [](StageBench& b) { b.thinCadLimit = b.thinImageLimit = 1; }, 1.0f, 221, 0.0f},
        {"equal thin lines above kThinCadWidth: no ratio above t6", 2, band(2),
         [](StageBench& b) { b.params[kLineNarrowing] = 0.0f; }, 1.0f, 0, 0.0f},
        {"wider by more than kLineWidening: 220", 20, band(28),
         [](StageBench& b) { b.params[kLineWidening] = 0.3f; }, 1.0f, 220, kWider14},
        {"wider, at or below kLineWidening: nothing", 20, band(28),
         [](StageBench& b) { b.params[kLineWidening] = 0.31f; }, 1.0f, 0, 0.0f},
        {"wider beyond kLineWidening but not beyond kLineWidening x f of a bent line: nothing", 20,
         band(28), [](StageBench& b) { b.params[kLineWidening] = 0.3f; }, 1.05f, 0, 0.0f},
        {"wider never falls through to the narrow tests", 20, band(28),
         [](StageBench& b) { b.thinCadLimit = b.thinImageLimit = 100; }, 1.0f, 0, 0.0f},
        {"narrower by more than kLineNarrowing: 221", 20, band(12),
         [](StageBench& b) { b.params[kLineNarrowing] = 0.45f; }, 1.0f, 221, kNarrower6},
        {"narrower, at or below kLineNarrowing: nothing", 20, band(12),
         [](StageBench& b) { b.params[kLineNarrowing] = 0.5f; }, 1.0f, 0, 0.0f},
        {"thin CAD line, image within kThinImageWidth: 221 at any ratio", 20, band(12),
         [](StageBench& b) {
             // The CAD half-width 9.9668 is within 10, so the line counts as thin, and the image's
             // 5 is within the limit of 5. The ratio, though reported as the score, does not
             // decide.
             b.thinCadLimit = 10;
             b.thinImageLimit = 5;
         },
         1.0f, 221, kNarrower6},
        {"thin CAD line, image above kThinImageWidth: nothing, whatever kLineNarrowing", 20,
         band(12),
         [](StageBench& b) {
             // The image's 5 is now above 4. The threshold of 0 would let the ratio of 0.4983
             // through, but a thin CAD line does not reach that test.
             b.thinCadLimit = 10;
             b.thinImageLimit = 4;
             b.params[kLineNarrowing] = 0.0f;
         },
         1.0f, 0, 0.0f},
        {"width table entry above the CAD width replaces kLineWidening by e[6]", 20, band(28),
         [](StageBench& b) {
             // The entry's first value, 30, is above the CAD half-width of 9.9668, so its 0.5
             // takes the place of 0.3, and 0.3043 no longer exceeds it.
             b.params[kLineWidening] = 0.3f;
             b.widthTable = {30, 0, 0, 0, 0, 0, 0.5f, 0, 0};
         },
         1.0f, 0, 0.0f},
        {"width table entry at or below the CAD width leaves kLineWidening", 20, band(28),
         [](StageBench& b) {
             // An entry starting at 9 lies below 9.9668 and does not apply, so the threshold stays
             // at 0.3 and the code is 220.
             b.params[kLineWidening] = 0.3f;
             b.widthTable = {9, 0, 0, 0, 0, 0, 0.5f, 0, 0};
         },
         1.0f, 220, kWider14},
        {"the walk finds a narrowing within twice the half-width (19 columns)", 20,
         [](Gray& g) {
             // Cutting 4 rows from both edges leaves rows 114 to 125 in columns 125 to 135, the
             // same 12 rows as band(12), hence the same score.
             box(g, 0, 110, 239, 129, 255);
             box(g, 125, 110, 135, 113, 0);
             box(g, 125, 126, 135, 129, 0);
         },
         [](StageBench& b) { b.params[kLineNarrowing] = 0.45f; }, 1.0f, 221, kNarrower6},
        {"a narrowing beyond the walk's reach is not seen", 20,
         [](Gray& g) {
             // The walk covers 2 * 9.9668 = 19 columns from column 120 and so ends at 139. This
             // narrowing starts at 145.
             box(g, 0, 110, 239, 129, 255);
             box(g, 145, 110, 155, 113, 0);
             box(g, 145, 126, 155, 129, 0);
         },
         [](StageBench& b) { b.params[kLineNarrowing] = 0.45f; }, 1.0f, 0, 0.0f},
        {"no CAD line: nothing to compare", 0, band(20),
         [](StageBench& b) {
             // Thresholds of 0 and wide thin-line limits would report almost anything, so the 0
             // must come from there being no CAD line.
             b.params[kLineWidening] = b.params[kLineNarrowing] = 0.0f;
             b.thinCadLimit = b.thinImageLimit = 100;
         },
         1.0f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageBench b;
        if (c.cadThickness > 0)
            box(b.cad, 0, 120 - c.cadThickness / 2, 239,
                120 - c.cadThickness / 2 + c.cadThickness - 1, 255);
        c.draw(b.image);
        c.set(b);
        // Drawing and settings have to be finished first, since these are copies and would miss
        // later changes.
        b.cadWork = b.cad;
        b.imageWork = b.image;
        const Gray lineSkeleton = halfWidthSkeleton(b.cad);
        // The second half of the scratch memory is where planes() points for the skeleton, so it
        // has to be filled before the stage runs.
        std::memcpy(b.scratch.data() + kPlaneBytes, lineSkeleton.data(), kPlaneBytes);
        int qx = -1, qy = -1;
        // Finds the skeleton pixel nearest the centre. Its half-width is what the image is
        // measured against, and (qx, qy) is where the walk along the line begins.
        const float hw = tarvik::nearestHalfWidth(lineSkeleton.data(), kSide, 120, 120, &qx, &qy);
        const tarvik::PendingWidthCode pending =
            tarvik::compareLineHalfWidths(b.planes(), b.limits(), hw, qx, qy, 2, c.widthFactor);
        EXPECT_EQ(pending.code, c.code);
        if (c.code != 0) {
            EXPECT_FLOAT_EQ(pending.score, c.score);
        }
    }
}

// ---- edge decision ----------------------------------------------------------------

// CAD line of plane rows 112..127 (thickness 16, half-width 8). A bite of 7
// rows from its top edge erodes to 5 rows: measured 5 wide, 6 after the
// step-up, ratio 6 x 0.5 / 8 = 0.375.
void biteLine(Gray& cad, Gray& image) {
    box(cad, 0, 112, 239, 127, 255);
    image = cad;
    // Takes out rows 112 to 118 over 21 columns. The line is 16 rows thick, so 9 rows stay and the
    // stroke is not cut through.
    box(image, 110, 112, 130, 118, 0);
}

// CAD line of rows 110..129 (half-width 10) with a bump on its top edge and a
// one-pixel tower whose top, (150, 100), lies 9 rows above the edge: 10
// after the step-up, ratio 0.5.
void towerLine(Gray& cad, Gray& image) {
    box(cad, 0, 110, 239, 129, 255);
    image = cad;
    // The bump covers rows 103 to 109 and joins the line's edge at row 110. The tower is drawn 3
    // columns wide from row 99, one pixel more all round than what remains of it at (150, 100).
    box(image, 131, 103, 169, 109, 255);
    box(image, 149, 99, 151, 102, 255);
}

// Extra material is judged before missing material, and a pending width code is returned only if
// neither gives a flaw. Both kinds are tested first by ratio, codes 210 and 200, then by ratio
// times the CAD's half-width, codes 211 and 201. Offsets count code-window pixels from the centre:
// (150, 100) gives (30 / 2, -20 / 2) = (15, -10).
TEST(SecondClassifierEdgeDecision, CaseTable) {
    struct Case {
        const char* name;
        std::function<void(Gray& cad, Gray& image)> draw;
        std::function<void(StageBench&)> set;
        tarvik::SecondClassifierAlignment alignment;
        int band;
        tarvik::PendingWidthCode pending;
        Outcome expected;
    };
    const Case cases[] = {
        {"missing bite, ratio 0.375 above kZoomedMissingRatio = 0.3: 200",
         biteLine,
         [](StageBench& b) { b.params[kZoomedMissingRatio] = 0.3f; },
         {},
         0,
         {},
         {200, 0.375f, -4, -1}},
        {"missing bite below kZoomedMissingRatio, vM x ratio = 3 above kZoomedMissingWidth: 201",
         biteLine,
         [](StageBench& b) {
             // The ratio 0.375 is below 0.4, so the second test decides with 8 * 0.375 = 3 against
             // 2. That product, not the ratio, becomes the score.
             b.params[kZoomedMissingRatio] = 0.4f;
             b.params[kZoomedMissingWidth] = 2.0f;
         },
         {},
         0,
         {},
         {201, 3.0f, -4, -1}},
        {"width table for vM = 8 replaces kZoomedMissingRatio and kZoomedMissingWidth by "
         "e[2] and e[4]",
         biteLine,
         [](StageBench& b) {
             // Without the table these settings would give 200. The entry starts at 9, above the
             // half-width 8, and brings in 0.4 and 5, which neither 0.375 nor 3 exceeds.
             b.params[kZoomedMissingRatio] = 0.3f;
             b.params[kZoomedMissingWidth] = 2.0f;
             b.widthTable = {9, 0, 0.4f, 0, 5, 0, 0, 0, 0};
         },
         {},
         0,
         {},
         kNoFlaw},
        {"extra tower at (150, 100), ratio 0.5 above kZoomedExtraRatio: 210 with offset (15, -10)",
         towerLine,
         [](StageBench& b) { b.params[kZoomedExtraRatio] = 0.3f; },
         {},
         0,
         {},
         {210, 0.5f, 15, -10}},
        {"extra tower below kZoomedExtraRatio, vE x ratio = 5 above kZoomedExtraWidth: 211",
         towerLine,
         [](StageBench& b) {
             // The ratio 0.5 stays below 0.6, so the width test decides: 10 * 0.5 = 5 against 4.
             b.params[kZoomedExtraRatio] = 0.6f;
             b.params[kZoomedExtraWidth] = 4.0f;
         },
         {},
         0,
         {},
         {211, 5.0f, 15, -10}},
        {"extra and missing both qualify: the extra decides",
         [](Gray& cad, Gray& image) {
             // The bite in the lower edge is 8 rows deep: eroded to 6, stepped up to 7, ratio 7 *
             // 0.5 / 10 = 0.35. That is above 0.3 too, but the tower has already decided.
             towerLine(cad, image);
             box(image, 100, 122, 125, 129, 0);
         },
         [](StageBench& b) { b.params[kZoomedExtraRatio] = b.params[kZoomedMissingRatio] = 0.3f; },
         {},
         0,
         {},
         {210, 0.5f, 15, -10}},
        {"extra below its thresholds: the missing decides",
         [](Gray& cad, Gray& image) {
             // The same planes with the extra thresholds left at 100: the tower is passed over and
             // the bite's 0.35 becomes the result.
             towerLine(cad, image);
             box(image, 100, 122, 125, 129, 0);
         },
         [](StageBench& b) { b.params[kZoomedMissingRatio] = 0.3f; },
         {},
         0,
         {},
         {200, 0.35f, -9, 1}},
        {"a bite leaving a stroke of half-width 2 of 10: ratio 0.75 becomes 1 - 2 / 10",
         [](Gray& cad, Gray& image) {
             // The bite takes 16 of 20 rows: eroded to 14, stepped up to 15, ratio 15 * 0.5 / 10 =
             // 0.75. The 4 rows left have a half-width of 2, and 1 - 2 / 10 = 0.8 is the score
             // reported.
             box(cad, 0, 110, 239, 129, 255);
             image = cad;
             box(image, 105, 110, 135, 125, 0);
         },
         [](StageBench& b) { b.params[kZoomedMissingRatio] = 0.3f; },
         {},
         0,
         {},
         {200, 0.8f, -7, 2}},
        {"a missing ratio above 0.99 reports 0.99",
         [](Gray& cad, Gray& image) {
             // A narrow notch in the top edge opens into a cavity that takes most of the line,
             // which pushes the ratio past 0.99, where it is capped.
             box(cad, 0, 60, 239, 179, 255);
             image = cad;
             box(image, 118, 60, 122, 64, 0);
             box(image, 21, 65, 219, 176, 0);
         },
         [](StageBench& b) { b.params[kZoomedMissingRatio] = 0.3f; },
         {},
         0,
         {},
         {200, 0.99f, -49, 27}},
        {"where the band cuts the CAD it counts as edge",
         [](Gray& cad, Gray& image) {
             // The bite leaves 5 columns of the bar on either side. The boundary closest to it is
             // where the plane's border cuts the bar at the top, 2 rows away.
             box(cad, 100, 0, 139, 239, 255);
             image = cad;
             box(image, 105, 2, 134, 110, 0);
         },
         [](StageBench& b) { b.params[kZoomedMissingRatio] = 0.3f; },
         {},
         0,
         {},
         {200, 0.99f, -7, -5}},
        {"no difference: the pending code with its score",
         [](Gray& cad, Gray& image) {
             // With ratio thresholds of 0 any difference would be reported, so getting the pending
             // 221 back proves that none was found.
             box(cad, 0, 110, 239, 129, 255);
             image = cad;
         },
         [](StageBench& b) { b.params[kZoomedExtraRatio] = b.params[kZoomedMissingRatio] = 0.0f; },
         {},
         0,
         {221, 0.25f},
         widthCode(221, 0.25f)},
        {"no difference, nothing pending: 0, nothing written",
         [](Gray& cad, Gray& image) {
             box(cad, 0, 110, 239, 129, 255);
             image = cad;
         },
         [](StageBench& b) { b.params[kZoomedExtraRatio] = b.params[kZoomedMissingRatio] = 0.0f; },
         {},
         0,
         {},
         kNoFlaw},
        {"an image 4 rows lower, unaligned: extra and missing strips",
         [](Gray& cad, Gray& image) {
             // The shift leaves a strip of 4 rows on either side: eroded to 2, stepped up to 3,
             // ratio 3 * 0.5 / 10 = 0.15. Both strips exceed 0.01 and the extra one decides.
             box(cad, 0, 110, 239, 129, 255);
             image = shifted(cad, 0, 4);
         },
         [](StageBench& b) { b.params[kZoomedExtraRatio] = b.params[kZoomedMissingRatio] = 0.01f; },
         {},
         4,
         {},
         {210, 0.15f, -48, 6}},
        {"the same image aligned by dy = -4: no difference",
         [](Gray& cad, Gray& image) {
             // Moving the image back by 4 rows removes both strips. The thresholds are as low as
             // in the case before, so the alignment alone makes the difference.
             box(cad, 0, 110, 239, 129, 255);
             image = shifted(cad, 0, 4);
         },
         [](StageBench& b) { b.params[kZoomedExtraRatio] = b.params[kZoomedMissingRatio] = 0.01f; },
         {0, -4, 0},
         4,
         {},
         kNoFlaw},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageBench b;
        c.draw(b.cad, b.image);
        c.set(b);
        b.cadWork = b.cad;
        b.imageWork = b.image;
        Outcome o{0, kUnwrittenScore, kUnwrittenOffset, kUnwrittenOffset};
        o.code = tarvik::decideEdges(b.planes(), b.limits(), c.alignment, c.band, c.band, 2, 1.0f,
                                     c.pending, &o.score, &o.offsetX, &o.offsetY);
        // All four outputs are compared in every case, so cases without a flaw also prove that
        // score and offsets keep their presets.
        EXPECT_EQ(o.code, c.expected.code);
        EXPECT_FLOAT_EQ(o.score, c.expected.score);
        EXPECT_EQ(o.offsetX, c.expected.offsetX);
        EXPECT_EQ(o.offsetY, c.expected.offsetY);
    }
}

// ---- the whole classifier ------------------------------------------------------------

TEST(SecondClassifier, IdenticalLineThroughTheCentre) {
    SecondClassifierCall call;
    call.codes = horizontalLineCodes(1);
    call.cad = zoomed(call.codes);
    call.image = call.cad;
    call.params[kLineWidening] = call.params[kLineNarrowing] = 0.0f;
    Gray cadAfter;
    // With thresholds of 0 only a ratio above 0 would be reported, and equal lines have a ratio of
    // exactly 0.
    EXPECT_EQ(classify(call, &cadAfter), kNoFlaw);
    // The CAD plane leaves as the edge plane, empty without differences.
    EXPECT_EQ(cadAfter.pixels, plane(kSide).pixels);

    // The line is now within both thin limits, so 221 is given whatever the ratio, here with a
    // score of 0. The same call object can be used again because classify worked on a copy.
    call.thinCadLimit = call.thinImageLimit = 1;
    EXPECT_EQ(classify(call), widthCode(221, 0.0f));

    SecondClassifierCall thick;
    thick.codes = horizontalLineCodes(10);
    thick.cad = zoomed(thick.codes);
    thick.image = thick.cad;
    thick.params[kLineWidening] = thick.params[kLineNarrowing] = 0.3f;
    EXPECT_EQ(classify(thick), kNoFlaw);
}

TEST(SecondClassifier, LinesThatMissTheCentreAreNotMeasured) {
    struct Case {
        const char* name;
        std::function<void(Gray& codes)> draw;
    };
    // The first line covers code columns 62 to 119, plane columns 124 to 239, and so starts just
    // right of the centre. In the second the centre is covered, but by a pad.
    const Case cases[] = {
        {"a line ending right of the centre", [](Gray& c) { box(c, 62, 59, 119, 60, 170); }},
        {"a line leaving a pad that covers the centre: pads are off the skeleton",
         [](Gray& c) {
             box(c, 40, 40, 80, 80, 160);
             box(c, 81, 58, 119, 61, 170);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SecondClassifierCall call;
        c.draw(call.codes);
        call.cad = zoomed(call.codes);
        // The image stays empty, so the whole line is missing from it. Finding no flaw is then
        // possible only if the classifier stops before comparing anything.
        call.params = tarvik::InspectParams{};  // an empty image would be a flaw
        Gray cadAfter;
        EXPECT_EQ(classify(call, &cadAfter), kNoFlaw);
        // The CAD plane is turned into the edge plane only when edges are judged. Finding it
        // unchanged shows that this step was not reached.
        EXPECT_EQ(cadAfter.pixels, call.cad.pixels);
    }
}

TEST(SecondClassifier, ShiftedImagesAreAlignedBeforeTheEdgesAreJudged) {
    struct Case {
        const char* name;
        bool vertical;
        int shift;
    };
    const Case cases[] = {
        {"horizontal line, image 3 rows lower", false, 3},
        {"horizontal line, image 3 rows higher", false, -3},
        {"vertical line, image 3 columns right", true, 3},
        {"vertical line, image 3 columns left", true, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SecondClassifierCall call;
        call.codes = c.vertical ? verticalLineCodes(10) : horizontalLineCodes(10);
        call.cad = zoomed(call.codes);
        call.image = c.vertical ? shifted(call.cad, c.shift, 0) : shifted(call.cad, 0, c.shift);
        // The shift of 3 stays below the band of 4.
        call.band = 4;
        // At 0.01 even a thin strip left along an edge would be reported, as the strips of 0.15
        // are in the unaligned case of the edge tests.
        for (InspectParam k :
             {kZoomedExtraRatio, kZoomedMissingRatio, kZoomedExtraWidth, kZoomedMissingWidth})
            call.params[k] = 0.01f;
        EXPECT_EQ(classify(call), kNoFlaw);
    }
}

TEST(SecondClassifier, FlawsOnALine) {
    struct Case {
        const char* name;
        std::function<void(SecondClassifierCall&)> set;
        Outcome expected;
    };
    // Replaces the whole parameter set, so a case has to call this first and make its own changes
    // afterwards.
    auto thresholds = [](SecondClassifierCall& c) {
        c.params = tarvik::InspectParams{};
        c.params[kZoomedExtraRatio] = c.params[kZoomedMissingRatio] = 0.3f;
        c.params[kZoomedExtraWidth] = c.params[kZoomedMissingWidth] = 3.0f;
        c.params[kLineWidening] = c.params[kLineNarrowing] = 0.3f;
        c.band = 4;
    };
    const Case cases[] = {
        {"nick in the top edge: 200 at the nick",
         [&](SecondClassifierCall& c) {
             thresholds(c);
             // Removes rows 110 to 117, 8 rows: eroded to 6, stepped up to 7, ratio 7 * 0.5 / 10 =
             // 0.35.
             box(c.image, 110, 110, 130, 117, 0);
         },
         {200, 0.35f, -4, -2}},
        {"protrusion above the top edge: 210 at its top",
         [&](SecondClassifierCall& c) {
             thresholds(c);
             // Adds rows 98 to 109, 12 rows: eroded to 10, stepped up to 11, ratio 11 * 0.5 / 10 =
             // 0.55.
             box(c.image, 125, 98, 145, 109, 255);
         },
         {210, 0.55f, 3, -10}},
        {"whole line 4 plane pixels wider: the grown CAD matches, 220 is held",
         [&](SecondClassifierCall& c) {
             // The line grows from 20 to 28 rows. The extra strips along both edges are not
             // reported as 210, because the CAD is grown to match before the edges are compared,
             // and the width code held until then is returned.
             thresholds(c);
             c.params[kLineWidening] = 0.2f;
             box(c.image, 0, 106, 239, 133, 255);
         },
         widthCode(220, kWider14)},
        {"whole line 4 plane pixels narrower: 221",
         [&](SecondClassifierCall& c) {
             thresholds(c);
             // The image starts as a copy of the CAD, so it has to be cleared before a thinner
             // line can be drawn.
             c.image = plane(kSide);
             box(c.image, 0, 114, 239, 125, 255);
         },
         widthCode(221, kNarrower6)},
        {"the width tolerance leaves a straight line's thresholds alone",
         [&](SecondClassifierCall& c) {
             thresholds(c);
             c.params[kLineWidening] = 0.2f;
             c.widthTolerance = 0.5f;
             box(c.image, 0, 106, 239, 133, 255);
         },
         widthCode(220, kWider14)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SecondClassifierCall call;
        call.codes = horizontalLineCodes(10);
        call.cad = zoomed(call.codes);
        call.image = call.cad;
        // Cases run after the image has been set to the CAD, so what they draw is exactly the
        // difference between the two.
        c.set(call);
        const Outcome o = classify(call);
        EXPECT_EQ(o.code, c.expected.code);
        EXPECT_FLOAT_EQ(o.score, c.expected.score);
        EXPECT_EQ(o.offsetX, c.expected.offsetX);
        EXPECT_EQ(o.offsetY, c.expected.offsetY);
    }
}

TEST(SecondClassifier, ABendNearTheCentreWidensTheThresholds) {
    // An L: a horizontal arm through the centre turning down 10 to 20 plane
    // pixels right of it; the image is 4 plane pixels wider all round.
    SecondClassifierCall call;
    // In plane pixels the arms are rows 110 to 129 up to column 139 and columns 120 to 139 down to
    // row 239. The image boxes below add 4 pixels on the outer and inner sides.
    box(call.codes, 0, 55, 69, 64, 170);
    box(call.codes, 60, 55, 69, 119, 170);
    call.cad = zoomed(call.codes);
    box(call.image, 0, 106, 143, 133, 255);
    box(call.image, 116, 106, 143, 239, 255);
    call.params[kLineWidening] = 0.2f;
    const Outcome strict = classify(call);
    EXPECT_EQ(strict.code, 220);
    // These two limits give the second call its meaning: a score above 0.2 but not above 0.3 is a
    // flaw at the plain threshold and none at 0.2 * 1.5 = 0.3.
    EXPECT_GT(strict.score, 0.2f);
    EXPECT_LE(strict.score, 0.3f);
    call.widthTolerance = 0.5f;  // thresholds x 1.5
    EXPECT_EQ(classify(call), kNoFlaw);
}

}  // namespace

namespace {

// Blobs of material at random places, for planes no drawing foresees.
Gray randomBlobs(unsigned seed, int count) {
    // The numbers mt19937 produces are fixed by the C++ standard, and plain remainders are used in
    // place of a distribution, so a seed gives the same blobs with any standard library.
    std::mt19937 rng(seed);
    Gray g = plane(kSide);
    for (int i = 0; i < count; ++i) {
        const int x = int(rng() % kSide), y = int(rng() % kSide);
        const int w = 1 + int(rng() % 40), h = 1 + int(rng() % 40);
        // Limits the far corner to the last column and row; otherwise a blob starting at 239 could
        // reach up to 40 pixels outside.
        box(g, x, y, std::min(x + w, kSide - 1), std::min(y + h, kSide - 1), 255);
    }
    return g;
}

TEST(SecondClassifier, UnforeseenPlanesAndBandsStayInsideThePlanes) {
    // 119 leaves only two rows and columns in the middle, 240 is the whole side, and 1 << 30 is
    // the largest power of two that a 32-bit int holds, so doubling it would overflow.
    const int bands[] = {0, 30, 119, 240, 1 << 30};
    for (unsigned seed = 1; seed <= 4; ++seed) {
        for (const int band : bands) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " band " << band);
            SecondClassifierCall call;
            std::mt19937 rng(seed);
            // About one code in seven is a pad; the rest are split between line and empty. Such
            // noise gives skeletons with many short branches and junctions.
            for (auto& code : call.codes.pixels) code = (rng() % 7 == 0) ? 160 : 170 * (rng() % 2);
            // A CAD of blobs (or all material) and an image near it, so the
            // climbs run; a last one unrelated to it.
            call.cad = seed < 4 ? randomBlobs(seed, 30) : plane(kSide, 255);
            // Seeds 1 and 2 use the CAD moved by a pixel or two. Seed 3 draws the same blobs for
            // both planes, so the boxes added below are its only differences. Seed 4 sets blobs
            // against a CAD that is all material.
            call.image =
                seed < 3 ? shifted(call.cad, int(seed), -int(seed)) : randomBlobs(seed, 30);
            for (int i = 0; i < 3; ++i) box(call.image, 30 * i + 80, 100, 30 * i + 90, 125, 255);
            call.params = tarvik::InspectParams{};
            call.band = band;
            call.thinCadLimit = call.thinImageLimit = 3;
            const Outcome o = classify(call);
            // No particular flaw can be predicted for these planes, so only membership in the set
            // of codes is checked. The main purpose is to run the walks and climbs on awkward
            // input, where an index outside a plane could crash or be caught by a memory checker.
            const int codes[] = {0, 200, 201, 210, 211, 220, 221};
            EXPECT_NE(std::find(std::begin(codes), std::end(codes), o.code), std::end(codes)) << o;
        }
    }
}

}  // namespace
