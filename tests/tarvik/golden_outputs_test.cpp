// Golden outputs of the library's exports: a digest of the exact bytes of
// everything each call writes (inspect's count, reports, corrected CAD and
// reordered candidates; findSuspectedFlaws' count, records, registration,
// tile grid and rewritten image and masks; the CAD corrections' images; the
// toolkit exports' images and records) on drawn boards, seeded random boards,
// small toolkit images and, where their folder is present, the real board
// pairs. The digests are kept in golden/digests.inc; a digest that changes
// names its input. scripts/golden-dump.sh writes every output as text, one
// report or record to a line, to diff against a dump of the code before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/golden_log.h"
#include "tarvik.h"
#include "tarvik/fixtures/board_pair_inputs.h"
#include "tarvik/fixtures/inspect_boards.h"
#include "tarvik/fixtures/real_boards.h"
#include "tarvik/fixtures/sample_board.h"
#include "tarvik/fixtures/scene_builder.h"

namespace {

using golden::GoldenBook;
using golden::GoldenInput;
using scene::InspectArgs;
using scene::InspectRun;
using scene::Pt;
using scene::Rect;
using scene::Rng;
using scene::SceneBuilder;
using scene::SuspectSearchParams;
using scene::SuspectSearchRun;
using testing_support::Gray;

// The initialisers come from the included text, spliced between the braces, so that file must hold
// comma-separated golden::Golden entries and nothing else. Each test in this file hands the whole
// table to its own book's check, so one table serves inspect, search, CAD, toolkit and pair inputs
// alike.
constexpr golden::Golden kGolden[] = {
#include "tarvik/golden/digests.inc"
};

// Output arrays start filled with this byte, so that what a call leaves
// alone is pinned too.
constexpr uint8_t kUnwritten = 0x7E;

// Fills whole objects byte by byte, padding included, so T must be trivially copyable. An int32_t
// left alone reads back as 0x7E7E7E7E, printed as 2122219134, which is the number to recognise in
// a dump. Callers ask for one element more than the call has room for, so n is at least 1 and
// writing past the room shows up in the digest.
template <typename T>
std::vector<T> unwritten(size_t n) {
    std::vector<T> v(n);
    std::memset(v.data(), kUnwritten, n * sizeof(T));
    return v;
}

// Compares raw bytes, not fields, so a write to any byte of an element is noticed unless it
// happens to store 0x7E. For n = 0 all_of is true over the empty range, so a completely filled
// array counts as untouched past its end.
template <typename T>
bool allUnwritten(const T* p, size_t n) {
    const auto* b = reinterpret_cast<const uint8_t*>(p);
    return std::all_of(b, b + n * sizeof(T), [](uint8_t v) { return v == kUnwritten; });
}

// Indexes both vectors by the size of the first, so they must be equally long. That holds where
// one is a copy of the other taken before a call that writes pixels in place. Positions are
// counted, not amounts: 0 turned to 255 and 0 turned to 1 each add one.
int pixelsChanged(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
    int n = 0;
    for (size_t i = 0; i < before.size(); ++i) n += before[i] != after[i];
    return n;
}

// Scans the vector as it stands, without width or stride, so row padding held in the buffer is
// counted along with the pixels.
int pixelsEqualTo(const std::vector<uint8_t>& plane, uint8_t v) {
    return int(std::count(plane.begin(), plane.end(), v));
}

// Hashes content alone. Neither width nor stride goes in, so equal bytes in another shape give the
// same text.
std::string fnvOf(const std::vector<uint8_t>& bytes) {
    return golden::hex64(golden::fnv1a(bytes.data(), bytes.size()));
}

// ---- inspect -------------------------------------------------------------------

// inspect's arguments over the buffers of a run, which a case may spoil.
struct InspectCall {
    // recordInspect fills this struct by position, so the fields must stay in the order of its
    // initialiser. Two neighbouring ints swapped in one place still compile and pass wrong
    // arguments.
    uint8_t* cad;
    int cadWidth, cadStride, cadHeight;
    const uint8_t* img;
    int imgWidth, imgStride, imgHeight, originX, originY;
    const float* params;
    int paramCount;
    CandidatePair* candidates;
    int candidateCount, suppressRadius;
    FlawReport* reports;
    int reportCapacity;
    const TileOffsetGrid* tileOffsets;
    bool near151Checks;
    // The count is in rows of nine floats, not in floats: the 18 values set in hostLikeArgs make a
    // count of 2.
    const float* widthTable;
    int widthTableCount;
    const int32_t* holeOrigin;
    const HoleRecord* holes;
    int holeCount, checkHoles;
    const int32_t* limits;
};
using InspectSpoil = void (*)(InspectCall&);

// Calls inspect on the run and records its count, every report, the report
// array past the count, the CAD as corrected and the candidate array.
void recordInspect(GoldenInput& in, InspectRun& run, InspectSpoil spoil = nullptr) {
    const InspectArgs& a = run.args;
    // reportCapacity counts ints, and a FlawReport takes seven of them. Room for 700 gives 100
    // whole reports and room for 20 gives 2. The extra report keeps the vector non-empty when the
    // capacity is 6, zero or negative, and catches a write just past the room.
    std::vector<FlawReport> reports =
        unwritten<FlawReport>(size_t(std::max(a.reportCapacity, 0)) / 7 + 1);
    // inspect corrects the CAD in place, so the copy has to be taken before the call for the count
    // of changed pixels to mean anything.
    const std::vector<uint8_t> cadBefore = run.cad.pixels;
    // Empty width tables and hole lists go in as null with a count of 0, and the tile grid as null
    // unless useTileOffsets is set. The pointers lead into the run and into reports, so neither
    // may be resized before the call returns.
    InspectCall c{run.cad.data(), run.cad.width, run.cad.stride, run.cad.height,
                  run.img.data(), run.img.width, run.img.stride, run.img.height,
                  run.originX, run.originY, a.params.data(), int(a.params.size()),
                  run.candidates.data(), int(run.candidates.size()), a.suppressRadius,
                  reports.data(), a.reportCapacity, a.useTileOffsets ? &a.tileOffsets : nullptr,
                  a.near151Checks, a.widthTable.empty() ? nullptr : a.widthTable.data(),
                  int(a.widthTable.size() / 9), run.holeOrigin,
                  run.holes.empty() ? nullptr : run.holes.data(), int(run.holes.size()),
                  a.checkHoles ? 1 : 0, a.limits};
    // The spoil changes arguments, not buffers. Everything recorded below is read from run and
    // reports rather than from c, so a case that passes a null CAD still records what became of
    // the run's own CAD.
    if (spoil) spoil(c);
    // The null second argument and the 0 after suppressRadius are written here and have no field
    // in InspectCall, so no spoil can alter them.
    const int count = ::inspect(c.cad, nullptr, c.cadWidth, c.cadStride, c.cadHeight, c.img,
                                c.imgWidth, c.imgStride, c.imgHeight, c.originX, c.originY,
                                c.params, c.paramCount, c.candidates, c.candidateCount,
                                c.suppressRadius, 0, c.reports, c.reportCapacity, c.tileOffsets,
                                c.near151Checks, c.widthTable, c.widthTableCount, c.holeOrigin,
                                c.holes, c.holeCount, c.checkHoles, c.limits);
    // The complete outputs go in first as raw values, the whole report array included. The lines
    // that follow put the same results into readable form.
    in.value(count);
    in.values(reports);
    in.values(run.cad.pixels);
    in.values(run.candidates);
    in.line("count %d", count);
    // The count comes from the code under test and is not relied on as an index: a negative one
    // shows no reports, and one beyond the vector stops at its size.
    const size_t shown = std::min(size_t(std::max(count, 0)), reports.size());
    for (size_t i = 0; i < shown; ++i) {
        const FlawReport& r = reports[i];
        in.line("report %zu: code %d score %d cad %d,%d img %d,%d class %d", i, r.code, r.score,
                r.cadX, r.cadY, r.imgX, r.imgY, r.extra);
    }
    // Starts at the first report the count does not cover. With a count of 2 in a vector of 101 it
    // examines the remaining 99, so a report written but not counted reads as "written".
    in.line("reports past the count: %s",
            allUnwritten(reports.data() + shown, reports.size() - shown) ? "untouched" : "written");
    in.line("cad: %d pixels changed, digest %s", pixelsChanged(cadBefore, run.cad.pixels),
            fnvOf(run.cad.pixels).c_str());
    in.line("candidates: %zu, digest %s", run.candidates.size(),
            golden::hex64(golden::fnv1a(run.candidates.data(),
                                        run.candidates.size() * sizeof(CandidatePair)))
                .c_str());
}

// ---- findSuspectedFlaws --------------------------------------------------------

struct SearchCall {
    // Filled by position in recordSearch, so the field order is bound to that initialiser. The CAD
    // is the one image passed as const; the masks and the image are open to writing, which is why
    // recordSearch records all three afterwards.
    const uint8_t* cad;
    uint8_t* cadMask;
    int cadWidth, cadStride, cadHeight;
    uint8_t* img;
    uint8_t* imgMask;
    int imgWidth, imgStride, imgHeight, radius, margin;
    float matchThreshold;
    int32_t* origin;
    float* score;
    int mergeDistance, nearDistance, vetoHalfSize;
    bool vetoOn151;
    SuspectRecord* records;
    int capacity;
    TileOffsetGrid* tileOffsets;
    bool exhaustive;
    int mode;
};
using SearchSpoil = void (*)(SearchCall&);

// Calls findSuspectedFlaws on the run and records its count, every record,
// the record array past the count, origin, score, tile grid, the rewritten
// image and both masks. Leaves the records written in run.records.
void recordSearch(GoldenInput& in, SuspectSearchRun& run, bool withGrid = true,
                  SearchSpoil spoil = nullptr) {
    const SuspectSearchParams& p = run.params;
    // Here too the capacity counts ints, six to a SuspectRecord: 5 leaves room for no record, 6
    // for one and 30 for five. One more is allocated each time. The size comes from run.params, so
    // a spoil that makes the capacity negative does not shrink the vector.
    std::vector<SuspectRecord> records =
        unwritten<SuspectRecord>(size_t(std::max(p.capacity, 0)) / 6 + 1);
    // Origin, score and grid get the fill byte before the call, so a call that returns early
    // without setting them can be told from one that set them to zero.
    std::memset(run.origin, kUnwritten, sizeof run.origin);
    std::memset(&run.score, kUnwritten, sizeof run.score);
    std::memset(&run.grid, kUnwritten, sizeof run.grid);
    const std::vector<uint8_t> imgBefore = run.img.pixels;
    SearchCall c{run.cad.data(), run.cadMask.data(), run.cad.width, run.cad.stride,
                 run.cad.height, run.img.data(), run.imgMask.data(), run.img.width,
                 run.img.stride, run.img.height, p.radius, p.margin, p.matchThreshold,
                 run.origin, &run.score, p.mergeDistance, p.nearDistance, p.vetoHalfSize,
                 p.vetoOn151, records.data(), p.capacity, withGrid ? &run.grid : nullptr,
                 p.exhaustive, p.mode};
    // Nulling origin or score here leaves run.origin and run.score holding the fill byte, and they
    // are still recorded below.
    if (spoil) spoil(c);
    const int count = ::findSuspectedFlaws(
        c.cad, c.cadMask, c.cadWidth, c.cadStride, c.cadHeight, c.img, c.imgMask, c.imgWidth,
        c.imgStride, c.imgHeight, c.radius, c.margin, c.matchThreshold, c.origin, c.score,
        c.mergeDistance, c.nearDistance, c.vetoHalfSize, c.vetoOn151, c.records, c.capacity,
        c.tileOffsets, c.exhaustive, c.mode);
    in.value(count);
    in.values(records);
    in.value(run.origin);
    in.value(run.score);
    in.value(run.grid);
    in.values(run.img.pixels);
    in.values(run.cadMask.pixels);
    in.values(run.imgMask.pixels);
    in.line("count %d", count);
    // Clamped at both ends as for inspect, since a negative or oversized count must not become an
    // index or an iterator offset.
    const size_t shown = std::min(size_t(std::max(count, 0)), records.size());
    for (size_t i = 0; i < shown; ++i) {
        const SuspectRecord& r = records[i];
        in.line("record %zu: cad %d,%d img %d,%d score %d reserved %d", i, r.cadX, r.cadY,
                r.imgX, r.imgY, r.score, r.reserved);
    }
    in.line("records past the count: %s",
            allUnwritten(records.data() + shown, records.size() - shown) ? "untouched" : "written");
    // Nine significant digits restore any finite float exactly, and the bit pattern also separates
    // cases the decimal text may blur, such as different NaNs. memcpy reads the bits without
    // breaking the aliasing rules.
    uint32_t scoreBits;
    std::memcpy(&scoreBits, &run.score, sizeof scoreBits);
    in.line("origin %d,%d score %.9g (bits 0x%08x)", run.origin[0], run.origin[1], run.score,
            scoreBits);
    // The longest pair is a space, two numbers of 11 characters such as -2147483648, a comma and
    // the terminator: 25 bytes, which fits the 32 of pair. Tiles are printed even when no grid was
    // passed, and then show the fill value.
    std::string grid = "grid";
    for (const TileOffset& t : run.grid.tiles) {
        char pair[32];
        std::snprintf(pair, sizeof pair, " %d,%d", t.dx, t.dy);
        grid += pair;
    }
    in.line("%s", grid.c_str());
    in.line("img: %d pixels changed, %d of 255, %d of 128, digest %s",
            pixelsChanged(imgBefore, run.img.pixels), pixelsEqualTo(run.img.pixels, 255),
            pixelsEqualTo(run.img.pixels, 128), fnvOf(run.img.pixels).c_str());
    // Counts as the size less the zeros, so any non-zero mask value is "set", whether it is 1 or
    // 255.
    in.line("cadMask: %d set, digest %s",
            int(run.cadMask.pixels.size()) - pixelsEqualTo(run.cadMask.pixels, 0),
            fnvOf(run.cadMask.pixels).c_str());
    in.line("imgMask: %d set, digest %s",
            int(run.imgMask.pixels.size()) - pixelsEqualTo(run.imgMask.pixels, 0),
            fnvOf(run.imgMask.pixels).c_str());
    // Kept for later use: DevelopmentPairs turns these records into inspect's candidates. Just the
    // records covered by the clamped count are copied, so no filler record is taken for a finding.
    run.count = count;
    run.records.assign(records.begin(), records.begin() + long(shown));
}

// ---- CAD corrections -----------------------------------------------------------

void recordCadCorrection(GoldenInput& in, Gray cad, void (*correct)(uint8_t*, int, int, int)) {
    // The CAD arrives by value, so the correction works on a private copy and the caller's image
    // stays as it was. recordBothCorrections depends on this.
    const std::vector<uint8_t> before = cad.pixels;
    correct(cad.data(), cad.width, cad.stride, cad.height);
    in.values(cad.pixels);
    in.line("cad: %d pixels changed, %d of 255, %d of 160, %d of 180, digest %s",
            pixelsChanged(before, cad.pixels), pixelsEqualTo(cad.pixels, 255),
            pixelsEqualTo(cad.pixels, 160), pixelsEqualTo(cad.pixels, 180),
            fnvOf(cad.pixels).c_str());
}

// Runs the two corrections side by side, not one after the other: correctCAD starts from the same
// uncorrected CAD as correctInvalidLines. Passing the image by reference would feed it the first
// one's result and change its digests.
void recordBothCorrections(GoldenBook& book, const std::string& name, const Gray& cad) {
    recordCadCorrection(book.add(name + "/correctInvalidLines"), cad, correctInvalidLines);
    recordCadCorrection(book.add(name + "/correctCAD"), cad, correctCAD);
}

// ---- settings and boards -------------------------------------------------------

// Sensitive thresholds with everything else a host may turn on: width
// limits and tolerance, a width table, suppression, the 151 look-out, the
// ring-hole and drilled-hole checks.
InspectArgs hostLikeArgs() {
    using namespace scene;
    // Builds on the sensitive settings, so a change to those also moves every digest made with the
    // host-like ones.
    InspectArgs a = sensitiveInspectArgs();
    a.limit(kWidthTolerancePercent, 20).limit(kClass4Reach, 30);
    a.limit(kThinCadWidth, 7).limit(kThinImageWidth, 4);
    // Two rows of nine values, beginning with 7 and with 12. recordInspect divides the length by
    // nine, so a row must be added or removed whole; a partial row would be dropped from the
    // count.
    a.widthTable = {7, 0.3f, 0.3f, 3, 3, 0.4f, 0.3f, 0.3f, 0.3f,
                    12, 0.2f, 0.2f, 2, 2, 0.25f, 0.2f, 0.2f, 0.2f};
    a.param(kRingHoleLargerRatio, 0.1f).param(kRingHoleSmallerRatio, 0.1f);
    a.param(kRingHoleLargerPixels, 1).param(kRingHoleSmallerPixels, 1);
    a.suppressRadius = 12;
    a.near151Checks = true;
    a.checkHoles = true;
    return a;
}

// The name becomes part of the input's name in the golden table, so renaming a setting requires
// its entries there to be renamed as well.
struct NamedArgs {
    const char* name;
    InspectArgs args;
};

// Flaws drawn at a point of the known board.
enum class SpotFlaw { kNick, kProtrusion, kPinhole, kOpen, kBlob, kNotch, kShort, kCount };
// Indexed by the SpotFlaw value, so the order must follow the enumerators. kCount has no name:
// code that loops up to and including it must supply its own, as SearchOnDrawnBoards does with
// "missing".
const char* const kSpotFlawNames[] = {"nick", "protrusion", "pinhole", "open",
                                      "blob", "notch",      "short"};

void drawSpotFlaw(SceneBuilder& b, SpotFlaw f, Pt p) {
    // The notch takes whole pixels, so the point is truncated. For (200, 100) the notch is given
    // as {198, 98, 202, 102}.
    const int x = int(p.x), y = int(p.y);
    switch (f) {
        case SpotFlaw::kNick:
            b.nick(p, 4);
            break;
        case SpotFlaw::kProtrusion:
            b.protrusion(p, 4);
            break;
        case SpotFlaw::kPinhole:
            b.pinhole(p, 2);
            break;
        case SpotFlaw::kOpen:
            // A stroke centred on the point, running 5 px each way along the diagonal.
            b.open({p.x - 5, p.y - 5}, {p.x + 5, p.y + 5}, 4);
            break;
        case SpotFlaw::kBlob:
            // The blob sits 9 right of and 4 below the point instead of on it. SearchOnDrawnBoards
            // places its zones by these two offsets, so they have to change together.
            b.extraBlob({p.x + 9, p.y + 4}, 3);
            break;
        case SpotFlaw::kNotch:
            b.notch({x - 2, y - 2, x + 2, y + 2});
            break;
        case SpotFlaw::kShort:
            b.shortCircuit(p, {p.x + 16, p.y + 12}, 3);
            break;
        // Draws nothing. flawedSampleBoard handles this value before it gets here.
        case SpotFlaw::kCount:
            break;
    }
}

// A run on the board with a candidate at each of the points.
InspectRun knownBoardRun(const SceneBuilder& b, const std::vector<Pt>& points,
                         const InspectArgs& args) {
    // Candidates are added in the order of the points. inspect may reorder them afterwards, which
    // is why the array is recorded and why a run is not used for a second call.
    InspectRun run(b, args);
    for (const Pt& p : points) run.candidateAt(p);
    return run;
}

// ---- inspect on drawn boards ----------------------------------------------------

TEST(GoldenOutputs, InspectOnDrawnBoards) {
    GoldenBook book("inspect-drawn");
    const InspectArgs sensitive = scene::sensitiveInspectArgs(), hostLike = hostLikeArgs();
    // byTurns relies on this order: it picks index 1 for an even k and 2 for an odd k, so the
    // sensitive and host-like entries must stay in the middle. The outer two are reached by the
    // clean-board loop alone.
    const NamedArgs settings[] = {{"out-of-the-way", InspectArgs()},
                                  {"sensitive", sensitive},
                                  {"host-like", hostLike},
                                  {"board-pair", real_boards::boardPairInspectArgs()}};
    // Sensitive and host-like settings by turns.
    auto byTurns = [&](int k) -> const NamedArgs& { return settings[1 + k % 2]; };
    std::vector<Pt> spots;
    std::vector<int> lines;
    // Fills spots and lines as it draws, so it has to come before everything that indexes them.
    // The line after it needs at least 12 spots.
    const SceneBuilder known = scene::knownBoardFeatures(spots, lines);
    const std::vector<Pt> firstSpots(spots.begin(), spots.begin() + 12);

    // The clean board, a candidate at every spot, under every setting.
    for (const NamedArgs& s : settings) {
        // A new run for each setting, because inspect writes to the CAD and the candidates of the
        // run it is given.
        InspectRun run = knownBoardRun(known, spots, s.args);
        recordInspect(book.add(std::string("clean/") + s.name), run);
    }

    // Each kind of flaw at every third spot, a candidate at each flawed spot.
    for (int f = 0; f < int(SpotFlaw::kCount); ++f)
        for (int phase = 0; phase < 3; ++phase) {
            // Starts from a fresh copy of the board, so flaws from one round do not pile up in the
            // next.
            SceneBuilder b = known;
            std::vector<Pt> flawed;
            // Phase 0 takes spots 0, 3, 6 and so on, phase 1 takes 1, 4, 7, phase 2 takes 2, 5, 8.
            // Over the three phases each spot carries every kind of flaw once, while two spots out
            // of three stay unflawed in any one board.
            for (size_t i = size_t(phase); i < spots.size(); i += 3) {
                drawSpotFlaw(b, SpotFlaw(f), spots[i]);
                flawed.push_back(spots[i]);
            }
            // Adding the phase varies the setting within a kind: a nick (f = 0) runs as sensitive,
            // host-like, sensitive and a protrusion (f = 1) as host-like, sensitive, host-like.
            const NamedArgs& s = byTurns(f + phase);
            InspectRun run = knownBoardRun(b, flawed, s.args);
            recordInspect(
                book.add(std::string(kSpotFlawNames[f]) + "/" + std::to_string(phase) + "/" + s.name),
                run);
        }

    // Features missing from the image, a few far apart at a time.
    const std::vector<std::vector<int>> missing = {
        {0, 6}, {2, 8}, {3, 10, 25}, {4, 5, 12}, {1, 11, 18}};
    // The feature numbers go into the name, as in "missing-0-6". Candidates stay at every spot,
    // not just near the features taken out.
    for (size_t k = 0; k < missing.size(); ++k) {
        SceneBuilder b = known;
        std::string name = "missing";
        for (int feature : missing[k]) {
            b.missing(feature);
            name += '-';
            name += std::to_string(feature);
        }
        InspectRun run = knownBoardRun(b, spots, byTurns(int(k)).args);
        recordInspect(book.add(name), run);
    }

    // The four long lines wider or narrower in the image.
    for (const double change : {4.0, -3.0}) {
        SceneBuilder b = known;
        // Base widths for lines[0] to lines[3], in that order. Adding 4 gives 14, 12, 10 and 13;
        // taking 3 away gives 7, 5, 3 and 6, so all widths stay positive.
        const double widths[] = {10, 8, 6, 9};
        for (int k = 0; k < 4; ++k) b.lineWidth(lines[size_t(k)], widths[k] + change);
        InspectRun run = knownBoardRun(b, spots, change > 0 ? sensitive : hostLike);
        recordInspect(book.add(change > 0 ? "wider" : "narrower"), run);
    }

    // The whole image moved, and a part of it moved, under the coarse alignment.
    for (const auto& [dx, dy] : {std::pair{5, -3}, std::pair{-12, 12}}) {
        SceneBuilder b = known;
        b.shift(dx, dy);
        // Both flawed spots, 0 and 8, are among the first 12, so each flaw has a candidate at its
        // place.
        b.nick(spots[0], 3).protrusion(spots[8], 3);
        InspectRun run = knownBoardRun(b, firstSpots, sensitive);
        recordInspect(book.add("shift/" + std::to_string(dx) + "," + std::to_string(dy)), run);
    }
    {
        SceneBuilder b = known;
        b.shiftRegion({180, 160, 330, 330}, 2, -1);
        InspectRun run = knownBoardRun(b, firstSpots, sensitive);
        recordInspect(book.add("shift-region"), run);
    }

    // A 150, 151 or 152 zone next to flawed candidates, with and without the
    // look-out for 151.
    const std::vector<Pt> zoneSpots = {spots[0], spots[1], spots[8], spots[9]};
    for (const uint8_t code : {uint8_t{150}, uint8_t{151}, uint8_t{152}})
        for (const bool lookOut : {false, true}) {
            // The same board is built for both values of lookOut, so for a given code any
            // difference between the two digests comes from near151Checks. Of the four candidates,
            // spots 0 and 8 are flawed and 1 and 9 are not.
            SceneBuilder b = known;
            b.zone({205, 110, 215, 118}, code);
            b.zone({310, 290, 316, 296}, code);
            b.nick(spots[0], 3).protrusion(spots[8], 4);
            InspectArgs args = sensitive;
            args.near151Checks = lookOut;
            InspectRun run = knownBoardRun(b, zoneSpots, args);
            recordInspect(
                book.add("zone-" + std::to_string(code) + (lookOut ? "/look-out" : "/no-look-out")),
                run);
        }

    // The thresholds that switch checks on: the enclosed-void confirmation
    // (kEnclosedVoidRatio below 1) and the clearance check (kClearanceNarrowing
    // above 0.01), on a line that
    // ends in a pad beside another pad moved closer in the image.
    for (const float voidRatio : {0.2f, 0.99f, 1.0f, 5.0f}) {
        // The ratios lie on both sides of 1 and on it: 0.2 and 0.99 below, 1.0 exactly, 5.0 above.
        // The candidate at (200, 100) lies within the notch. std::to_string writes six decimals,
        // so the first input is named "void/p4-0.200000".
        SceneBuilder b = known;
        b.notch({193, 99, 206, 101});
        InspectArgs args = sensitive;
        args.param(scene::kEnclosedVoidRatio, voidRatio);
        InspectRun run(b, args);
        run.candidateAt({200, 100});
        recordInspect(book.add("void/p4-" + std::to_string(voidRatio)), run);
    }
    for (const float narrowing : {0.0f, 0.01f, 0.011f, 0.3f}) {
        // Default settings here, with the narrowing as the one parameter moved. The values 0.01
        // and 0.011 are the pair around the switch-on point, and six decimals keep their names
        // apart.
        InspectArgs args;
        args.param(scene::kClearanceNarrowing, narrowing);
        InspectRun run(scene::narrowedClearanceBoard(), args);
        run.candidateAt({150, 125}).candidateAt({150, 100});
        recordInspect(book.add("clearance/p7-" + std::to_string(narrowing)), run);
    }

    // Suppression and the room for reports: a nick at every spot.
    for (const auto& [radius, capacity] : {std::pair{15, 700}, std::pair{60, 700},
                                           std::pair{0, 20}, std::pair{15, 7}, std::pair{0, 6}}) {
        // The capacities are in ints, seven to a report: 700 has room for 100 reports, 20 for 2, 7
        // for exactly 1 and 6 for none. With a nick and a candidate at every spot, the small
        // capacities test what happens when the room runs out.
        SceneBuilder b = known;
        for (const Pt& p : spots) b.nick(p, 3);
        InspectArgs args = sensitive;
        args.suppressRadius = radius;
        args.reportCapacity = capacity;
        InspectRun run = knownBoardRun(b, spots, args);
        recordInspect(
            book.add("suppress-" + std::to_string(radius) + "/room-" + std::to_string(capacity)),
            run);
    }

    // The drilled-hole check: the hole of the round pad at (400, 280) filled
    // in the image, under no grid, a grid, a grid of extreme corrections, and
    // with the image's and the hole list's origins moved.
    {
        // The first grid varies gently, dx from -1 to 1 and dy 0 or 1. In the second, odd tiles
        // hold the int32_t limits and even tiles -40 and 40. Adding a positive coordinate to the
        // largest int32_t does not fit in 32 bits, so this grid pins how such corrections are
        // handled.
        TileOffsetGrid some{}, extreme{};
        for (int k = 0; k < 25; ++k) {
            some.tiles[k] = {k % 3 - 1, k % 2};
            extreme.tiles[k] = {k % 2 ? std::numeric_limits<int32_t>::max() : -40,
                                k % 2 ? std::numeric_limits<int32_t>::min() : 40};
        }
        const struct {
            const char* name;
            const TileOffsetGrid* grid;
            int imageOrigin, holeOrigin;
        } cases[] = {{"no-grid", nullptr, 0, 0},
                     {"grid", &some, 0, 0},
                     {"extreme-grid", &extreme, 0, 0},
                     {"origins", &some, 7, -5}};
        for (const auto& c : cases) {
            SceneBuilder b = known;
            b.extraBlob({400, 280}, 7).extraBlob({170, 420}, 12);
            // With an origin of 7 the window starts at (7, 7) and is 453 wide, so its right edge
            // stays at 460. The height stays 460, so the window then reaches down to 467.
            b.imageWindow(c.imageOrigin, c.imageOrigin, 460 - c.imageOrigin, 460);
            b.holeOrigin(c.holeOrigin, -c.holeOrigin);
            InspectArgs args;
            args.checkHoles = true;
            // The grid is copied into args and the flag set along with it. Without the flag
            // recordInspect passes null, whatever tileOffsets holds.
            args.useTileOffsets = c.grid != nullptr;
            if (c.grid) args.tileOffsets = *c.grid;
            InspectRun run(b, args);
            // The hole moves with the hole list's origin, so its place relative to that origin
            // stays (398, 282). For an origin of (-5, 5) the record says (393, 287).
            run.holes.push_back({3, 398 + c.holeOrigin, 282 - c.holeOrigin, 5});
            // A hole whose x of -20 lies left of column 0, also relative to the moved origin of
            // -5.
            run.holes.push_back({0, -20, 30, 8});
            recordInspect(book.add(std::string("holes/") + c.name), run);
        }
    }

    // Arguments a host may get wrong, on the board with two flaws and a hole.
    const struct {
        // Lambdas without captures convert to the plain function pointer InspectSpoil, so a spoil
        // can work with nothing but the call it is given. "as-given" changes nothing and is the
        // baseline the other digests can be compared with.
        const char* name;
        InspectSpoil spoil;
    } spoils[] = {
        {"as-given", [](InspectCall&) {}},
        {"null-cad", [](InspectCall& c) { c.cad = nullptr; }},
        {"null-img", [](InspectCall& c) { c.img = nullptr; }},
        {"cad-stride-below-width", [](InspectCall& c) { c.cadStride = c.cadWidth - 1; }},
        {"img-width-0", [](InspectCall& c) { c.imgWidth = 0; }},
        {"img-stride-below-width", [](InspectCall& c) { c.imgStride = c.imgWidth - 1; }},
        {"null-candidates", [](InspectCall& c) { c.candidates = nullptr; }},
        {"null-candidates-none", [](InspectCall& c) {
             // Pairs with the case above it: a null pointer with its count left standing, and a
             // null pointer that goes with a count of 0.
             c.candidates = nullptr;
             c.candidateCount = 0;
         }},
        {"negative-candidate-count", [](InspectCall& c) { c.candidateCount = -3; }},
        {"null-reports", [](InspectCall& c) { c.reports = nullptr; }},
        {"null-reports-no-room", [](InspectCall& c) {
             // A room of 6 ints is one short of a report, so here the null pointer goes with room
             // for no report at all.
             c.reports = nullptr;
             c.reportCapacity = 6;
         }},
        {"null-params", [](InspectCall& c) { c.params = nullptr; }},
        {"nine-params", [](InspectCall& c) { c.paramCount = 9; }},
        {"null-limits-and-hole-origin", [](InspectCall& c) {
             c.limits = nullptr;
             c.holeOrigin = nullptr;
         }},
        {"null-width-table-with-count", [](InspectCall& c) {
             c.widthTable = nullptr;
             c.widthTableCount = 3;
         }},
        {"null-holes", [](InspectCall& c) { c.holes = nullptr; }},
        {"negative-hole-count", [](InspectCall& c) { c.holeCount = -1; }},
    };
    for (const auto& s : spoils) {
        // The host-like settings bring a width table, limits and the hole check into play, so the
        // spoils of those arguments hit arguments the call was really given. Spots 0 and 5 are
        // flawed, and spot 8 adds a candidate on an unflawed place.
        SceneBuilder b = known;
        b.nick(spots[0], 4).protrusion(spots[5], 4).extraBlob({400, 280}, 7);
        InspectRun run = knownBoardRun(b, {spots[0], spots[5], spots[8]}, hostLike);
        run.holes.push_back({0, 400, 280, 6});
        recordInspect(book.add(std::string("arguments/") + s.name), run, s.spoil);
    }
    // Comes after the last add, since the book has to hold every input before it is compared with
    // the table.
    book.check(kGolden, std::size(kGolden));
}

// ---- inspect on seeded random boards ---------------------------------------------

TEST(GoldenOutputs, InspectOnRandomBoards) {
    // Every board and its settings follow from the seed alone, so a failing input can be rebuilt
    // by its number. CadCorrections draws on the same generators with seeds 1 to 14 and 300 to
    // 303, so a change to a generator moves digests in both tests.
    GoldenBook book("inspect-random");
    for (unsigned seed = 1; seed <= 14; ++seed) {
        InspectRun run = scene::randomBoardCall(seed);
        recordInspect(book.add("random/" + std::to_string(seed)), run);
    }
    for (unsigned seed = 200; seed < 224; ++seed) {
        InspectRun run = scene::knownBoardCall(seed);
        recordInspect(book.add("known/" + std::to_string(seed)), run);
    }
    for (unsigned seed = 300; seed < 308; ++seed) {
        InspectRun run = scene::speckledBoardCall(seed);
        recordInspect(book.add("speckled/" + std::to_string(seed)), run);
    }
    for (int k = 0; k < scene::kTinyBoardCalls; ++k) {
        InspectRun run = scene::tinyBoardCall(k);
        recordInspect(book.add("tiny/" + std::to_string(k)), run);
    }
    book.check(kGolden, std::size(kGolden));
}

// ---- findSuspectedFlaws on drawn boards -------------------------------------------

constexpr int kSearchCad = scene::kSampleCadSide, kSearchImg = scene::kSampleImageSide;

// The CAD material pixel nearest to p (p itself when the CAD has none).
Pt nearestMaterial(const Gray& cad, Pt p) {
    // Plain search over all pixels for the smallest squared distance, with -1 standing for "none
    // yet". The strict comparison keeps the first of equals in row order: for (10, 10) with
    // material at (9, 10) and (11, 10), both at distance 1, the result is (9, 10).
    long best = -1;
    Pt at = p;
    for (int y = 0; y < cad.height; ++y)
        for (int x = 0; x < cad.width; ++x) {
            // Any non-zero value is material here, coded zones included.
            if (!cad.at(x, y)) continue;
            const long d = long(x - p.x) * long(x - p.x) + long(y - p.y) * long(y - p.y);
            if (best < 0 || d < best) best = d, at = {double(x), double(y)};
        }
    return at;
}

// Where flawedSampleBoard draws its flaws: on the material nearest to these.
constexpr Pt kSearchFlawPlaces[] = {{110, 100}, {200, 130}, {150, 210}, {250, 240}, {120, 270}};

// The sample board at (60, 60) with flaws of one kind at five places on its
// material (kinds as for inspect) or, for `missing`, with features missing.
SceneBuilder flawedSampleBoard(int kind) {
    SceneBuilder b = scene::sampleBoardInWindow(60, 60);
    // Taken before any flaw is drawn, so all five places are looked up on the same CAD.
    const Gray cad = b.cad();
    // kCount doubles as the kind for features left out of the image, which lets the caller reach
    // it by looping one step past the last drawn flaw.
    if (kind == int(SpotFlaw::kCount)) {
        for (int feature : {1, 3, 5, 7, 8}) b.missing(feature);
        return b;
    }
    for (const Pt& at : kSearchFlawPlaces) drawSpotFlaw(b, SpotFlaw(kind), nearestMaterial(cad, at));
    return b;
}

// Each input gets a SuspectSearchRun of its own, because the search writes to the image and the
// masks. Blocks that compare settings start from one common board, so two digests differ by the
// setting alone.
TEST(GoldenOutputs, SearchOnDrawnBoards) {
    GoldenBook book("search-drawn");
    // Exact crops at several origins.
    for (const auto& [ox, oy] : {std::pair{75, 48}, std::pair{60, 60}, std::pair{0, 0},
                                 std::pair{120, 120}, std::pair{3, 117}}) {
        SuspectSearchRun run(scene::sampleBoardInWindow(ox, oy));
        recordSearch(book.add("crop/" + std::to_string(ox) + "," + std::to_string(oy)), run);
    }
    // Fewer than 1000 material pixels: no coarse search.
    for (int offset : {-14, 0, 9, 20}) {
        // The origin moves in both axes, the second by half as much and the other way: -14 gives
        // (46, 67), 9 gives (69, 56) since 9 / 2 is 4, and 20 gives (80, 50).
        SuspectSearchRun run(scene::sparseBoardInWindow(60 + offset, 60 - offset / 2));
        recordSearch(book.add("sparse/" + std::to_string(offset)), run);
    }
    // Local shifts the tile corrections take up, in both modes.
    for (int mode : {0, 2}) {
        SceneBuilder b = scene::sampleBoardInWindow(60, 60);
        b.shiftRegion({96, 48, 143, 95}, 3, 0).shiftRegion({10, 150, 90, 230}, -2, 2);
        SuspectSearchParams p;
        p.mode = mode;
        SuspectSearchRun run(b, p);
        recordSearch(book.add("tile-shift/mode-" + std::to_string(mode)), run);
    }
    // Flaws of every kind.
    for (int kind = 0; kind <= int(SpotFlaw::kCount); ++kind) {
        // The bound is inclusive: the last round is kCount, which takes features away and must not
        // be used as an index into kSpotFlawNames.
        SuspectSearchRun run(flawedSampleBoard(kind));
        recordSearch(book.add(std::string("flaw/") +
                              (kind < int(SpotFlaw::kCount) ? kSpotFlawNames[kind] : "missing")),
                     run);
    }
    // Every setting moved on one board with blobs, nicks, a shift and zones.
    // The zones lie beside three of the blobs (which sit 9 right of and 4
    // below their places).
    SceneBuilder zoned = flawedSampleBoard(int(SpotFlaw::kBlob));
    {
        const Gray cad = zoned.cad();
        const uint8_t codes[] = {150, 151, 152};
        for (int k = 0; k < 3; ++k) {
            const Pt p = nearestMaterial(cad, kSearchFlawPlaces[k]);
            // A blob of radius 3 centred 9 right and 4 below spans x + 6 to x + 12, and the zone
            // spans x + 14 to x + 18 and y + 2 to y + 6. It therefore starts 2 px to the right of
            // the blob, at its height.
            const int x = int(p.x) + 14, y = int(p.y) + 2;
            zoned.zone({x, y, x + 4, y + 4}, codes[k]);
        }
    }
    // The CAD is read again, now with the zones in it, so a zone pixel can be the nearest material
    // too. The shift comes last, once the flaws and zones are placed.
    zoned.nick(nearestMaterial(zoned.cad(), {260, 120}), 3);
    zoned.shift(2, -1);
    // Each setter starts from default parameters and moves one of them, except "veto-10-on-151",
    // which needs the half size as well. The capacities 5, 6 and 30 are in ints and stand for room
    // for 0, 1 and 5 records.
    const struct {
        const char* name;
        void (*set)(SuspectSearchParams&);
    } settings[] = {
        {"defaults", [](SuspectSearchParams&) {}},
        {"radius-0", [](SuspectSearchParams& p) { p.radius = 0; }},
        {"radius-6", [](SuspectSearchParams& p) { p.radius = 6; }},
        {"radius-25", [](SuspectSearchParams& p) { p.radius = 25; }},
        {"margin-20", [](SuspectSearchParams& p) { p.margin = 20; }},
        {"margin-80", [](SuspectSearchParams& p) { p.margin = 80; }},
        {"match-0.5", [](SuspectSearchParams& p) { p.matchThreshold = 0.5f; }},
        {"match-0.95", [](SuspectSearchParams& p) { p.matchThreshold = 0.95f; }},
        {"merge-3", [](SuspectSearchParams& p) { p.mergeDistance = 3; }},
        {"merge-40", [](SuspectSearchParams& p) { p.mergeDistance = 40; }},
        {"near-0", [](SuspectSearchParams& p) { p.nearDistance = 0; }},
        {"near-120", [](SuspectSearchParams& p) { p.nearDistance = 120; }},
        {"veto-2", [](SuspectSearchParams& p) { p.vetoHalfSize = 2; }},
        {"veto-10", [](SuspectSearchParams& p) { p.vetoHalfSize = 10; }},
        {"veto-10-on-151", [](SuspectSearchParams& p) {
             p.vetoHalfSize = 10;
             p.vetoOn151 = true;
         }},
        {"capacity-5", [](SuspectSearchParams& p) { p.capacity = 5; }},
        {"capacity-6", [](SuspectSearchParams& p) { p.capacity = 6; }},
        {"capacity-30", [](SuspectSearchParams& p) { p.capacity = 30; }},
        {"exhaustive", [](SuspectSearchParams& p) { p.exhaustive = true; }},
        {"mode-2", [](SuspectSearchParams& p) { p.mode = 2; }},
    };
    for (const auto& s : settings) {
        SuspectSearchParams p;
        s.set(p);
        SuspectSearchRun run(zoned, p);
        recordSearch(book.add(std::string("settings/") + s.name), run);
    }
    {
        // With withGrid false the call gets a null grid. run.grid is recorded all the same and
        // must still hold the fill byte.
        SuspectSearchRun run(zoned);
        recordSearch(book.add("settings/no-grid"), run, false);
    }
    {
        SceneBuilder padded = zoned;
        padded.strides(kSearchCad + 5, kSearchImg + 3);
        SuspectSearchRun run(padded);
        // Turns the two-level image gray without moving any material: a non-zero byte becomes 7
        // plus its index modulo 200, so 7 to 206 and never 0, while zeros stay. The index comes
        // from the address, so v has to be a reference to the element itself.
        for (uint8_t& v : run.img.pixels) v = v ? uint8_t(7 + (&v - run.img.data()) % 200) : 0;
        recordSearch(book.add("settings/padded-strides-gray-image"), run);
    }
    {
        SuspectSearchRun run(zoned);
        for (int y = 100; y < 170; ++y)
            for (int x = 180; x < 260; ++x) run.cadMask.at(x, y) = 255;
        // Marks 10-px tiles in diagonal bands, one tile in four: the tile at (0, 0) is set, the
        // next three to its right are not. The value stored is 1, against 255 in the CAD mask, so
        // both non-zero values occur.
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 240; ++x) run.imgMask.at(x, y) = (x / 10 + y / 10) % 4 == 0;
        recordSearch(book.add("settings/masks"), run);
    }
    // Early exits.
    {
        SuspectSearchRun run(SceneBuilder(kSearchCad, kSearchCad).imageWindow(60, 60, kSearchImg, kSearchImg));
        recordSearch(book.add("exit/empty"), run);
    }
    {
        SceneBuilder b = scene::sampleBoardInWindow(60, 60);
        SuspectSearchRun run(b);
        // Recodes the CAD after the run is built, so the image keeps its material while every
        // material pixel of the CAD becomes 152.
        for (uint8_t& v : run.cad.pixels) v = v ? 152 : 0;
        recordSearch(book.add("exit/only-152"), run);
    }
    {
        SceneBuilder b(kSearchCad, kSearchCad);
        scene::drawSampleBoard(b, {64, 64, 300, 300});
        b.imageWindow(60, 60, 240, 100);
        SuspectSearchRun run(b);
        recordSearch(book.add("exit/100-rows"), run);
    }
    for (int pixels : {30, 31}) {
        SceneBuilder b = scene::sampleBoardInWindow(60, 60);
        SuspectSearchRun run(b);
        std::fill(run.img.pixels.begin(), run.img.pixels.end(), 0);
        // Rows of ten from (60, 60): 30 pixels fill three rows, and the 31st lands alone at (60,
        // 63). The two inputs thus differ by one pixel.
        for (int k = 0; k < pixels; ++k) run.img.at(60 + k % 10, 60 + k / 10) = 255;
        recordSearch(book.add("exit/material-" + std::to_string(pixels)), run);
    }
    // Arguments a host may get wrong.
    const struct {
        const char* name;
        SearchSpoil spoil;
    } spoils[] = {
        {"null-cad", [](SearchCall& c) { c.cad = nullptr; }},
        {"null-cad-mask", [](SearchCall& c) { c.cadMask = nullptr; }},
        {"null-img", [](SearchCall& c) { c.img = nullptr; }},
        {"null-img-mask", [](SearchCall& c) { c.imgMask = nullptr; }},
        {"null-origin", [](SearchCall& c) { c.origin = nullptr; }},
        {"null-score", [](SearchCall& c) { c.score = nullptr; }},
        {"null-records", [](SearchCall& c) { c.records = nullptr; }},
        {"cad-stride-below-width", [](SearchCall& c) { c.cadStride = c.cadWidth - 1; }},
        {"img-stride-below-width", [](SearchCall& c) { c.imgStride = c.imgWidth - 1; }},
        {"cad-height-0", [](SearchCall& c) { c.cadHeight = 0; }},
        {"negative-capacity", [](SearchCall& c) { c.capacity = -6; }},
    };
    for (const auto& s : spoils) {
        // withGrid is passed as true simply to reach the spoil parameter after it. The run is
        // rebuilt from the same board for each case, so no case sees what an earlier one wrote.
        SuspectSearchRun run(zoned);
        recordSearch(book.add(std::string("arguments/") + s.name), run, true, s.spoil);
    }
    book.check(kGolden, std::size(kGolden));
}

// ---- findSuspectedFlaws on seeded random boards ------------------------------------

TEST(GoldenOutputs, SearchOnRandomBoards) {
    GoldenBook book("search-random");
    for (unsigned seed = 400; seed < 412; ++seed) {
        // One generator feeds the sizes, the board, the window and the settings in this order. A
        // draw added, removed or moved shifts every later value of the seed, and with them the
        // digests.
        Rng rng(seed);
        const int cad = rng.range(300, 380), img = cad - rng.range(70, 130);
        std::vector<Pt> spots;
        SceneBuilder b = scene::randomBoard(rng, cad, cad, img, img, spots);
        scene::drawSampleBoard(b, {20, 20, cad / 2, cad - 20});
        // The origin is at most cad - img, which keeps the window inside the CAD. For a CAD of 300
        // and an image of 200 it is at most 100, and 100 + 200 = 300. It is drawn after the board,
        // so the window set below is the one the run uses.
        const int ox = rng.range(0, cad - img), oy = rng.range(0, cad - img);
        b.imageWindow(ox, oy, img, img);
        SuspectSearchParams p;
        p.radius = rng.range(1, 10);
        p.matchThreshold = float(rng.uniform(0.6, 0.95));
        // The lower bound of -1 lets a negative half size occur among the seeds.
        p.vetoHalfSize = rng.range(-1, 8);
        p.vetoOn151 = rng.chance(0.5);
        p.exhaustive = rng.chance(0.25);
        p.mode = rng.range(0, 2);
        SuspectSearchRun run(b, p);
        recordSearch(book.add(std::to_string(seed)), run);
    }
    book.check(kGolden, std::size(kGolden));
}

// ---- CAD corrections -------------------------------------------------------------

TEST(GoldenOutputs, CadCorrections) {
    GoldenBook book("cad");
    std::vector<Pt> spots;
    std::vector<int> lines;
    recordBothCorrections(book, "known", scene::knownBoardFeatures(spots, lines).cad());
    {
        SceneBuilder b(360, 360);
        scene::drawSampleBoard(b);
        recordBothCorrections(book, "sample", b.cad());
    }
    {
        // Line networks running into pads, a plain line into a pad, round
        // pads crossed by lines and a non-round one; odd width, padded stride.
        SceneBuilder b(401, 400);
        // The CAD is 401 wide in rows of 409 bytes, so a correction that steps by width instead of
        // stride would give other results.
        b.strides(409, 401);
        b.rectPad({300, 185, 340, 215});
        b.rectPad({100, 280, 140, 320});
        // The 14-px lines cross at (200, 200), and this one ends inside the pad that starts at
        // column 300. The 6-px line ends at (120, 300), inside the other rectangular pad.
        b.line({80, 200}, {320, 200}, 14);
        b.line({200, 80}, {200, 320}, 14);
        b.line({60, 300}, {120, 300}, 6);
        b.network({{40, 40}, {160, 40}, {160, 150}, {40, 150}, {100, 95}}, 10);
        b.roundPad({300, 80}, 20);
        b.line({260, 80}, {380, 80}, 8);
        b.roundPad({330, 330}, 12);
        b.line({330, 300}, {330, 390}, 6);
        // The non-round one: a short stroke 22 px wide, drawn with the value 180 that
        // recordCadCorrection counts.
        b.line({250, 250}, {290, 260}, 22, 180);
        recordBothCorrections(book, "networks-and-pads", b.cad());
    }
    for (unsigned seed = 1; seed <= 14; ++seed)
        recordBothCorrections(book, "random/" + std::to_string(seed),
                              scene::randomBoardCall(seed).cad);
    for (unsigned seed = 300; seed < 304; ++seed)
        recordBothCorrections(book, "speckled/" + std::to_string(seed),
                              scene::speckledBoardCall(seed).cad);
    for (const auto& [w, h] : {std::pair{3, 40}, std::pair{4, 4}, std::pair{5, 9},
                               std::pair{1, 1}}) {
        // The stride is one more than the width, so even these images have row padding. In the 1x1
        // case the single pixel is the 160 set below.
        Gray cad(w, w + 1, h, 170);
        cad.at(0, 0) = 160;
        recordBothCorrections(book, "tiny/" + std::to_string(w) + "x" + std::to_string(h), cad);
    }
    book.check(kGolden, std::size(kGolden));
}

// ---- the toolkit exports ------------------------------------------------------------

// A source image with smooth parts, edges and noise.
Gray toolkitSource(int w, int stride, int h, unsigned seed) {
    // Starts as noise everywhere. Cells of 8x6 px are then overwritten with a ramp in two cases
    // out of three: (0, 0) keeps its noise, while (8, 6) becomes 40 + 18 + 48 % 17 = 72. The mask
    // with 255 wraps the ramp, which adds sharp steps inside the smooth parts.
    Gray g = testing_support::randomGray(w, stride, h, seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x / 8 + y / 6) % 3) g.at(x, y) = uint8_t((x * 5 + y * 3 + (x * y) % 17) & 255);
    return g;
}

// Takes the whole vector, so bytes between width and stride are pinned along with the pixels.
void recordImage(GoldenInput& in, const char* label, const std::vector<uint8_t>& pixels) {
    in.buffer(label, pixels.data(), pixels.size());
}

TEST(GoldenOutputs, ToolkitExports) {
    GoldenBook book("toolkit");
    const Gray src = toolkitSource(97, 101, 83, 5);
    struct Crop {
        float cx, cy, angle;
    };
    // The position in this list is the input's name, so a crop added anywhere but at the end
    // renames those after it. The list pairs whole and fractional centres at angle 0, has an angle
    // just off 0 and angles of 90 and beyond 180, and puts two centres outside the 97x83 source.
    const Crop crops[] = {{48.5f, 41.25f, 0},      {48.0f, 41.0f, 0},     {48.1f, 40.9f, 0},
                          {48.5f, 41.25f, 0.0005f}, {48.5f, 41.25f, 12.5f}, {48.3f, 40.7f, -37},
                          {10.3f, 5.7f, 90},        {90.0f, 80.0f, 181},    {200, 200, 33},
                          {-5.5f, 40.25f, 0},       {60.75f, 30.5f, 359.9f}};
    for (size_t k = 0; k < std::size(crops); ++k)
        for (const auto& [w, stride, h] : {std::tuple{31, 33, 27}, std::tuple{64, 64, 64}}) {
            const Crop& c = crops[k];
            const std::string size = std::to_string(w) + "x" + std::to_string(h);
            // The constant fill makes pixels and padding that the export leaves alone visible in
            // the record. The second export gets its own buffer, so it cannot inherit the first
            // one's output.
            Gray bilinear(w, stride, h, 0x6D);
            getSubGray(src.data(), src.width, src.stride, src.height, bilinear.data(), w, stride,
                       h, c.cx, c.cy, c.angle, false);
            recordImage(book.add("getSubGray/" + std::to_string(k) + "/" + size), "dst",
                        bilinear.pixels);
            Gray nearest(w, stride, h, 0x6D);
            getSubGrayNearest(src.data(), src.width, src.stride, src.height, nearest.data(), w,
                              stride, h, c.cx, c.cy, c.angle);
            recordImage(book.add("getSubGrayNearest/" + std::to_string(k) + "/" + size), "dst",
                        nearest.pixels);
        }
    for (const auto& [w, stride, h] :
         {std::tuple{5, 7, 20}, std::tuple{150, 150, 40}, std::tuple{97, 101, 83},
          std::tuple{0, 4, 4}}) {
        // The buffer is at least one column wide, while the call still receives the width 0. The
        // other sizes are a part of the source, a wider but lower image, and the source's own
        // size.
        Gray dst(std::max(w, 1), stride, h, 0x6D);
        copyGray(dst.data(), w, stride, h, src.data(), src.width, src.stride, src.height);
        recordImage(book.add("copyGray/" + std::to_string(w) + "x" + std::to_string(h)), "dst",
                    dst.pixels);
    }
    for (int shift : {3, -3, 1, 22, -40, 0}) {
        // Three bytes per pixel and 5 of padding: 111 + 5 = 116 bytes a row. Among the shifts, 22
        // is one less than the height of 23, and -40 exceeds both the height and the width of 37.
        const int w = 37, stride = 3 * w + 5, h = 23;
        std::vector<uint8_t> dib(size_t(stride) * h);
        for (size_t i = 0; i < dib.size(); ++i) dib[i] = uint8_t((i * 7 + i / 3) & 255);
        skewDIB(dib.data(), w, stride, h, shift, false);
        recordImage(book.add("skewDIB/" + std::to_string(shift)), "img", dib);
    }
    // Circles: a disc, a ring and two discs of other radii on a 100x90 image.
    Gray circles(100, 104, 90, 20);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 100; ++x) {
            // The shapes are a disc of radius 20 at (50, 45), one of radius 9 at (15, 15) and a
            // ring from radius 7 to 13 about (85, 72).
            const double d = std::hypot(x - 50.0, y - 45.0);
            if (d <= 20 || (std::hypot(x - 15.0, y - 15.0) <= 9) ||
                (std::hypot(x - 85.0, y - 72.0) <= 13 && std::hypot(x - 85.0, y - 72.0) >= 7))
                circles.at(x, y) = 200;
        }
    // rMax comes before rMin. The range 25 to 5 takes in all four radii, 14 to 6 leaves out the
    // 20, and 40 to 10 leaves out the 9 and the ring's inner 7. In one search rMin exceeds rMax.
    const struct {
        int rMax, rMin, minVotes, maxCircles;
    } searches[] = {{40, 10, 40, 100}, {40, 10, 40, 3},  {25, 5, 1, 100},
                    {14, 6, 20, 100},  {10, 40, 1, 100}, {40, 10, 400, 100}};
    for (const auto& s : searches) {
        // Unlike the capacities of the other exports, maxCircles counts whole records. The one
        // added record shows whether the call writes past its limit.
        std::vector<FoundCircle> out = unwritten<FoundCircle>(size_t(s.maxCircles) + 1);
        const int n = findCircles(circles.data(), circles.width, circles.stride, circles.height,
                                  s.rMax, s.rMin, s.minVotes, out.data(), s.maxCircles);
        GoldenInput& in = book.add("findCircles/" + std::to_string(s.rMax) + "-" +
                                   std::to_string(s.rMin) + "-" + std::to_string(s.minVotes) +
                                   "-" + std::to_string(s.maxCircles));
        in.value(n);
        in.values(out);
        in.line("count %d", n);
        for (int i = 0; i < n && i < int(out.size()); ++i)
            in.line("circle %d: x %.9g y %.9g radius %.9g votes %.9g", i, out[size_t(i)].x,
                    out[size_t(i)].y, out[size_t(i)].radius, out[size_t(i)].votes);
    }
    {
        // A copy, because test writes into the image it is given.
        Gray image = circles;
        test(image.data(), image.width, image.stride, image.height);
        recordImage(book.add("test/circles"), "img", image.pixels);
    }
    // Polygon masks on a 31x32 image (a 10x10 mask) and a 100x61 one.
    struct Polygons {
        // pts holds x, y pairs of all polygons in a row, and counts tells how many points each
        // takes. setA has 4 + 3 points, so 14 numbers. The counts must add up to half the length
        // of pts, since they are the only lengths passed to the export.
        std::vector<int32_t> pts, counts;
    };
    // The second polygon of setB has two points and so encloses no area.
    const Polygons setA{{-12, -12, 9, -12, 9, 9, -12, 9, 3, -15, 15, 3, 3, 15}, {4, 3}};
    const Polygons setB{{-6, -6, 0, -9, 6, -6, 0, 9, 30, 30, 33, 30}, {4, 2}};
    const Polygons none{};
    const struct {
        const char* name;
        const Polygons *a, *b;
        float tx, ty, angle;
        int w, stride, h;
    } masks[] = {{"a", &setA, &none, 0, 0, 0, 31, 35, 32},
                 {"b", &none, &setB, 0, 0, 0, 31, 35, 32},
                 {"both-moved-turned", &setA, &setB, 4.5f, -3, 25, 31, 35, 32},
                 {"large", &setA, &setB, -10, 20, -60, 100, 100, 61},
                 {"nan-angle", &setA, &setB, 0, 0, std::numeric_limits<float>::quiet_NaN(), 31,
                  35, 32}};
    for (const auto& m : masks) {
        // Random content, equal for masks of the same size, shows which pixels the mask changes
        // and which it keeps.
        Gray img = testing_support::randomGray(m.w, m.stride, m.h, 9);
        getMaskGray(nullptr, nullptr, m.a->pts.data(), m.a->counts.data(),
                    int(m.a->counts.size()), m.b->pts.data(), m.b->counts.data(),
                    int(m.b->counts.size()), img.data(), m.w, m.stride, m.h, m.tx, m.ty, m.angle);
        recordImage(book.add(std::string("getMaskGray/") + m.name), "img", img.pixels);
    }
    const struct {
        int cx, cy, rectW, rectH;
        float angle;
        int roiX, roiY, roiW, roiH;
    } regions[] = {{50, 50, 40, 40, 0, 40, 40, 100, 100}, {60, 50, 60, 40, 30, 50, 40, 100, 100},
                   {60, 50, 60, 40, -15, 20, 10, 100, 100}, {0, 0, 1000, 1000, 0, 0, 0, 100, 100},
                   {60, 50, 6, 4, 45, 55, 45, 100, 100},    {300, 300, 10, 10, 0, 0, 0, 100, 100}};
    for (size_t k = 0; k < std::size(regions); ++k) {
        const auto& r = regions[k];
        // The same seed gives the same starting image for every region, so the digests differ by
        // the region alone. The regions include a rectangle far larger than the image and one
        // centred at (300, 300), clear of the 100x100 area.
        Gray img = testing_support::randomGray(100, 104, 100, 11);
        ZeroOutboundGray(img.data(), img.width, img.stride, img.height, r.cx, r.cy, r.rectW,
                         r.rectH, r.angle, r.roiX, r.roiY, r.roiW, r.roiH);
        recordImage(book.add("ZeroOutboundGray/" + std::to_string(k)), "img", img.pixels);
    }
    book.check(kGolden, std::size(kGolden));
}

// ---- the real board pairs ------------------------------------------------------------

TEST(GoldenOutputs, DevelopmentPairs) {
    const auto pairs = real_boards::loadPairs(real_boards::dataFolder());
    // GTEST_SKIP leaves the test at once, so without the folder the digests of the pairs are not
    // compared at all.
    if (pairs.empty()) GTEST_SKIP() << "no real board pairs (set TARVIK_DEEPPCB_DIR)";
    GoldenBook book("pairs");
    for (const real_boards::BoardPair& pair : pairs) {
        const Gray padCoded = real_boards::padCodedCad(pair);
        const Gray lineOnly = real_boards::lineCad(pair);
        // This local name hides the library's export test for the rest of the loop body.
        const Gray test = real_boards::twoLevelTest(pair);

        // A board with nothing drawn, used for its sizes. The run's CAD and image are replaced
        // below, but its masks keep the size given here, so both replacements must have these
        // dimensions.
        scene::SceneBuilder empty(padCoded.width, padCoded.height);
        empty.imageWindow(0, 0, test.width, test.height);
        SuspectSearchRun search(empty, real_boards::boardPairSearchParams());
        search.cad = padCoded;
        search.img = test;
        // Has to run before the inspect calls: it fills the origin, the grid and the records they
        // read from search.
        recordSearch(book.add(pair.id + "/search"), search);

        // Both CADs are inspected with the registration and candidates found on the pad-coded one,
        // so the two inputs differ by the CAD alone.
        for (const auto& [name, cad] : {std::pair{"inspect", &padCoded},
                                        std::pair{"inspect-all-line", &lineOnly}}) {
            InspectRun run(empty, real_boards::boardPairInspectArgs());
            // Copied, since inspect corrects the CAD in place and padCoded and lineOnly are still
            // needed for the corrections below.
            run.cad = *cad;
            run.img = test;
            run.originX = search.origin[0];
            run.originY = search.origin[1];
            // The flag must go with the grid, or recordInspect would pass a null one.
            run.args.useTileOffsets = true;
            run.args.tileOffsets = search.grid;
            run.candidates = real_boards::candidatesFrom(search.records);
            recordInspect(book.add(pair.id + "/" + name), run);
        }
        recordBothCorrections(book, pair.id + "/pad-coded", padCoded);
        recordCadCorrection(book.add(pair.id + "/all-line/correctInvalidLines"), lineOnly,
                            correctInvalidLines);
    }
    book.check(kGolden, std::size(kGolden));
}

}  // namespace
