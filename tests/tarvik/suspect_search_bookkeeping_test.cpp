// The record bookkeeping of the suspected-flaw search: patch agreement and
// the rules that append, replace, merge, move or drop records.
#include <gtest/gtest.h>

#include <vector>

#include "inspection/suspect_search/patch_agreement.h"
#include "inspection/suspect_search/record_bookkeeping.h"
#include "support/gray_image.h"

namespace {

using namespace tarvik;
using testing_support::Gray;

TEST(SuspectSearchPatches, AgreementTable) {
    Gray a = testing_support::randomGray(40, 40, 40, 3);
    // A null change leaves the second image an exact copy of the first.
    struct Case {
        const char* name;
        int ya, yb;
        std::function<void(Gray& b)> change;
        float want;
    };
    // The expected value is the share of disc cells whose bytes are equal. A flipped lowest bit
    // already counts as a difference, and 255 - p never equals p for a whole number, so inverse
    // patches score 0. A patch that cannot be measured scores 1.0, the same as a perfect match: in
    // a 40 high image row 24 is the last usable start, as rows 24 to 38 leave out the final row
    // 39.
    const Case cases[] = {
        {"identical patches", 10, 10, nullptr, 1.0f},
        {"inverse patches", 10, 10,
         [](Gray& b) {
             for (auto& p : b.pixels) p = uint8_t(255 - p);
         },
         0.0f},
        {"one differing cell of the disc", 10, 10, [](Gray& b) { b.at(5 + 7, 10 + 7) ^= 1; },
         200.0f / 201.0f},
        {"a differing corner lies outside the disc", 10, 10, [](Gray& b) { b.at(5, 10) ^= 1; },
         1.0f},
        {"the last row may not be used: ya = height - 15", 25, 10,
         [](Gray& b) {
             for (auto& p : b.pixels) p = uint8_t(255 - p);
         },
         1.0f},
        {"yb above the image", 10, -1,
         [](Gray& b) {
             for (auto& p : b.pixels) p = uint8_t(255 - p);
         },
         1.0f},
        {"ya = height - 16 is measured", 24, 24,
         [](Gray& b) {
             for (auto& p : b.pixels) p = uint8_t(255 - p);
         },
         0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gray b = a;
        if (c.change) c.change(b);
        EXPECT_EQ(measurePatchAgreement(a.data(), 40, 40, 5, c.ya, b.data(), 40, 40, 5, c.yb),
                  c.want);
    }
    // The disc holds 9 + 11 + 13 + 9 x 15 + 13 + 11 + 9 cells.
    int cells = 0;
    // The mask holds ones and zeros, so its sum is the cell count, 2 x 33 + 135 = 201. That is the
    // divisor behind 200/201 in the table above.
    for (const auto& row : discMask15)
        for (uint8_t v : row) cells += v;
    EXPECT_EQ(cells, kDiscCells);
}

TEST(SuspectSearchPatches, EmptyPatchTable) {
    Gray g(30, 30, 30);
    // Starting at row 14 the patch covers rows 14 to 28 of 30. One row lower it would touch row
    // 29, and a patch out of range is reported as not empty.
    EXPECT_TRUE(isPatchEmpty15(g.data(), 30, 30, 5, 5));
    EXPECT_TRUE(isPatchEmpty15(g.data(), 30, 30, 5, 14));
    EXPECT_FALSE(isPatchEmpty15(g.data(), 30, 30, 5, 15)) << "reaches the last row";
    EXPECT_FALSE(isPatchEmpty15(g.data(), 30, 30, 5, -1));
    g.at(5, 5) = 1;  // a corner: the whole square counts
    EXPECT_FALSE(isPatchEmpty15(g.data(), 30, 30, 5, 5));
    // One column further right the patch starts at 6 and no longer covers the pixel at (5, 5).
    EXPECT_TRUE(isPatchEmpty15(g.data(), 30, 30, 6, 5));
}

// The images and record array the rules work on: a 200x200 image (the
// caller's, and its image-edges plane) over a 300x300 CAD.
struct Books {
    Gray img{200, 204, 200}, edges{200, 200, 200}, cad{300, 300, 300};
    // Declared before records, which takes a pointer to this storage when it is initialised. The
    // vector must not be resized afterwards, as that could move the slots.
    std::vector<SuspectRecord> slots = std::vector<SuspectRecord>(64);
    // Capacity is given in fields rather than records: six per record, so 6 x 64 covers the 64
    // slots.
    SuspectRecordList records{slots.data(), 6 * 64};
    SuspectSearchSettings settings;

    Books() {
        // These values place the tests' numbers: scores from about 0.7 up to 0.8 form the weak
        // band, and the distances 9 and 10 or 40 and 50 fall on either side of the merge and near
        // limits.
        settings.matchThreshold = 0.8f;
        settings.weakThreshold = float(double(0.8f) - 0.1);
        settings.mergeDistance = 10;
        settings.nearDistance = 50;
    }
    // Hands out pointers into this object's own buffers, so the result must not outlive it. It is
    // built anew for each booking, and pixels changed between bookings are seen.
    BookkeepingImages images() const {
        BookkeepingImages im;
        im.img = img.data();
        im.imgStride = img.stride;
        im.imgHeight = img.height;
        im.imageEdges = edges.data();
        im.width = edges.width;
        im.height = edges.height;
        im.cad = cad.data();
        im.cadWidth = cad.width;
        im.cadStride = cad.stride;
        im.cadHeight = cad.height;
        return im;
    }
    void add(const SuspectRecord& r) { records.append(r); }
    void book(const Suspect& s) { bookSuspect(s, settings, images(), records); }
    std::vector<SuspectRecord> held() const {
        return {records.data(), records.data() + records.size()};
    }
};

// A pass-1 suspect at image (x, y), CAD position moved by (50, 50).
Suspect pass1(int x, int y, float best) {
    // The working position and the image position coincide in pass 1. The shift of 50 for the CAD
    // makes a mix-up of the two coordinate pairs visible in the expected records.
    Suspect s;
    s.pass = 1;
    s.x = s.imgX = x;
    s.y = s.imgY = y;
    s.cadX = x + 50;
    s.cadY = y + 50;
    s.best = best;
    return s;
}

bool sameRecord(const SuspectRecord& a, const SuspectRecord& b) {
    return a.cadX == b.cadX && a.cadY == b.cadY && a.imgX == b.imgX && a.imgY == b.imgY &&
           a.score == b.score && a.reserved == b.reserved;
}

TEST(SuspectSearchBookkeeping, RecordScoreTruncates) {
    // 0.799 gives 79, not 80. -0.005 gives -0.5, which truncates towards zero to 0 rather than
    // down to -1.
    EXPECT_EQ(recordOf(pass1(0, 0, 0.799f)).score, 79);
    EXPECT_EQ(recordOf(pass1(0, 0, 0.0f)).score, 0);
    EXPECT_EQ(recordOf(pass1(0, 0, -0.005f)).score, 0);
    const SuspectRecord r = recordOf(pass1(3, 4, 0.5f));
    EXPECT_TRUE(sameRecord(r, {53, 54, 3, 4, 50, 0}));
}

TEST(SuspectSearchBookkeeping, PartialMatchNearAScoredRecord) {
    struct Case {
        const char* name;
        int recordScore, at;
        bool replaced;
        int count;
    };
    const Case cases[] = {
        {"a record scored 55 within merge is overwritten", 55, 9, true, 1},
        {"one scored 40 keeps its place", 40, 9, false, 1},
        {"one scored 30 keeps its place", 30, 9, false, 1},
        // Beyond merge (10): 0.40 lies in neither band, so it is appended.
        {"a record 10 px away is out of reach", 55, 10, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Books b;
        const SuspectRecord before{150, 150, 100, 100, c.recordScore, 0};
        b.add(before);
        // The suspect lies 9 or 10 px to the right of the record and would score 40. It takes over
        // a record within reach when its own score is lower, so 55 gives way while 40 and 30 stay.
        b.book(pass1(100 + c.at, 100, 0.40f));
        ASSERT_EQ(b.records.size(), c.count);
        // A replacement takes over the whole record, positions included: image x 109 and CAD x 159
        // come from the suspect.
        const SuspectRecord want = c.replaced ? SuspectRecord{159, 150, 109, 100, 40, 0} : before;
        EXPECT_TRUE(sameRecord(b.records[0], want));
    }
}

TEST(SuspectSearchBookkeeping, MergeCascadeTable) {
    struct Case {
        const char* name;
        std::vector<SuspectRecord> in;
        int k;
        std::vector<SuspectRecord> out;
    };
    // Records are tagged by cadX.
    auto r = [](int tag, int x, int y, int score) { return SuspectRecord{tag, 0, x, y, score, 0}; };
    // The expected lists fix the slot order as well as the survivors. If record k has the lower
    // score, its content goes to the neighbour's slot and the last record fills slot k; otherwise
    // the neighbour's content goes to slot k and the last record fills the neighbour's slot. With
    // equal scores, records 1, 2, 3 and k = 0 therefore become 2, 3. An unscored record is not a
    // neighbour, and 6 and 8 px apart give 36 + 64 = 100, which is not below 10 squared.
    const Case cases[] = {
        {"no scored neighbour: nothing happens",
         {r(1, 0, 0, 40), r(2, 5, 0, 0), r(3, 50, 0, 60)},
         0,
         {r(1, 0, 0, 40), r(2, 5, 0, 0), r(3, 50, 0, 60)}},
        {"the later of two neighbours first, whatever their distances; the lower score stays",
         {r(1, 0, 0, 40), r(2, 2, 0, 70), r(3, 9, 0, 50), r(4, 90, 0, 20)},
         0,
         // k=0 merges with 2 (the later): k keeps 40, slot 0 takes the last
         // record (4), the survivor moves to slot 2; then with 1: 40 < 70,
         // slot 1 takes 40's content, slot 2 takes the last (now slot 2).
         {r(4, 90, 0, 20), r(1, 0, 0, 40)}},
        {"equal scores keep the neighbour's content",
         {r(1, 0, 0, 40), r(2, 3, 0, 40), r(3, 90, 0, 10)},
         0,
         {r(2, 3, 0, 40), r(3, 90, 0, 10)}},
        {"k is the last record",
         {r(1, 90, 0, 10), r(2, 3, 0, 70), r(3, 0, 0, 40)},
         2,
         {r(1, 90, 0, 10), r(3, 0, 0, 40)}},
        {"the neighbour is the last record",
         {r(1, 0, 0, 40), r(2, 90, 0, 10), r(3, 3, 0, 30)},
         0,
         {r(3, 3, 0, 30), r(2, 90, 0, 10)}},
        {"the distance below merge squared only: 10 px apart stay",
         {r(1, 0, 0, 40), r(2, 6, 8, 70)},
         0,
         {r(1, 0, 0, 40), r(2, 6, 8, 70)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SuspectRecord> slots = c.in;
        // Resized before the list takes the pointer, since growing the vector later could move its
        // storage.
        slots.resize(16);
        SuspectRecordList list(slots.data(), 6 * 16);
        // The list starts out empty whatever the slots contain, so the records have to be appended
        // to be counted.
        for (const SuspectRecord& rec : c.in) list.append(rec);
        runMergeCascade(list, c.k, 10);
        ASSERT_EQ(list.size(), int(c.out.size()));
        for (size_t i = 0; i < c.out.size(); ++i)
            EXPECT_TRUE(sameRecord(list[int(i)], c.out[i]))
                << "slot " << i << " holds " << list[int(i)].cadX;
    }
}

TEST(SuspectSearchBookkeeping, UnmatchedSuspectsNearEachOther) {
    struct Case {
        const char* name;
        bool cadMaterialAtRecord;
        int materialAtRecord, materialAtSuspect;  // pixels in the 31x31 windows
        bool moves;
    };
    // The CAD at the record's position decides what counts as evidence. Over background the
    // suspect wins with more material around it, over material it wins with more background, and a
    // tie leaves the record in place. A window has 31 x 31 = 961 pixels, so 99 against 100
    // material pixels means 862 against 861 of background.
    const Case cases[] = {
        {"CAD background, more material at the suspect", false, 100, 101, true},
        {"CAD background, as much material", false, 100, 100, false},
        {"CAD material, more background at the suspect", true, 100, 99, true},
        {"CAD material, less background at the suspect", true, 100, 150, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Books b;
        // The record at image (60, 60), the suspect 40 px right of it.
        b.add({110, 110, 60, 60, 0, 0});
        if (c.cadMaterialAtRecord) b.cad.at(110, 110) = 170;
        // Fills the window from its upper left corner (45, 45), row by row: 100 pixels are three
        // full rows of 31 and 7 more. The suspect's window begins at column 85, so the two do not
        // overlap. The values 200 and 128 both count as material.
        for (int k = 0; k < c.materialAtRecord; ++k) b.edges.at(45 + k % 31, 45 + k / 31) = 200;
        for (int k = 0; k < c.materialAtSuspect; ++k) b.edges.at(85 + k % 31, 45 + k / 31) = 128;
        b.book(pass1(100, 60, 0.0f));
        ASSERT_EQ(b.records.size(), 1) << "the second never makes a second record";
        // When the suspect wins, the record moves to its image and CAD position and stays
        // unscored.
        const SuspectRecord want = c.moves ? SuspectRecord{150, 110, 100, 60, 0, 0}
                                           : SuspectRecord{110, 110, 60, 60, 0, 0};
        EXPECT_TRUE(sameRecord(b.records[0], want));
    }
    // 50 px apart (near = 50) is out of reach: a second record.
    Books far;
    far.add({110, 110, 60, 60, 0, 0});
    far.book(pass1(110, 60, 0.0f));
    EXPECT_EQ(far.records.size(), 2);
    // A record position outside the CAD reads as background there.
    Books outside;
    outside.add({-5, 400, 60, 60, 0, 0});
    outside.edges.at(100, 60) = 255;
    // One material pixel against none is enough to move the record.
    outside.book(pass1(100, 60, 0.0f));
    EXPECT_TRUE(sameRecord(outside.records[0], {150, 110, 100, 60, 0, 0}));
}

TEST(SuspectSearchBookkeeping, PassTwoMeasuresCadPositions) {
    Books b;
    b.add({100, 100, 20, 20, 0, 0});
    Suspect s;
    s.pass = 2;
    s.cadX = 140;  // 40 px from the record in the CAD, far away in the image
    s.cadY = 100;
    s.imgX = s.x = 150;
    s.imgY = s.y = 150;
    s.best = 0.0f;
    b.book(s);
    ASSERT_EQ(b.records.size(), 1) << "an unmatched suspect near an unmatched record is dropped";
    // The edge image is blank, so the suspect has no more material than the record and the record
    // stays where it is. Measured in the image, 130 px away on both axes, it would have been out
    // of reach and booked separately.
    EXPECT_EQ(b.records[0].cadX, 100);
    // A partial match in pass 2 is merged by CAD distance too.
    b.add({300, 300, 20, 20, 60, 0});
    // 5 px from the scored record in the CAD and so within merge distance. The score of 30 is
    // below 60, so the suspect replaces it in slot 1.
    s.cadX = 305;
    s.cadY = 300;
    s.best = 0.3f;
    b.book(s);
    ASSERT_EQ(b.records.size(), 2);
    EXPECT_TRUE(sameRecord(b.records[1], {305, 300, 150, 150, 30, 0}));
}

TEST(SuspectSearchBookkeeping, WeakBandLookAlikes) {
    // Two identical image patches: square pads centred at (40, 40) and at
    // (70, 40) of the caller's image; weak = 0.7. The proximity test reads
    // |40 - 7 - 70| = 37 < 50.
    auto drawPads = [](Books& b) {
        // The pads are 11 x 11 and the patches compared are 15 x 15, so both patches show the same
        // pad with the same blank border.
        for (int y = 35; y <= 45; ++y)
            for (int x = 0; x <= 10; ++x) b.img.at(35 + x, y) = b.img.at(65 + x, y) = 255;
    };
    struct Case {
        const char* name;
        int recordScore;
        float best;
        int count;
        int heldScore;
    };
    // Among look-alikes the lower score is kept: 75 replaces 78 but not 72. A record scored 65 is
    // below the weak limit of 70, so the suspect is appended behind it and slot 0 still holds 65.
    const Case cases[] = {
        {"a look-alike with the lower score replaces the record", 78, 0.75f, 1, 75},
        {"a look-alike with a higher score adds nothing", 72, 0.75f, 1, 72},
        {"a record below weak is no look-alike", 65, 0.75f, 2, 65},
        {"the lower score exactly", 75, 0.75f, 1, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Books b;
        drawPads(b);
        b.add({90, 90, 40, 40, c.recordScore, 0});
        // 0.75 lies in the weak band between 0.7 and 0.8, which is what brings the patch
        // comparison into play.
        b.book(pass1(70, 40, c.best));
        ASSERT_EQ(b.records.size(), c.count);
        EXPECT_EQ(b.records[0].score, c.heldScore);
    }
    // A different patch nearby is no look-alike: appended.
    Books b;
    drawPads(b);
    // Overwrites the second pad with a checkerboard, so about half of its pixels no longer match
    // the first. Position and scores are those of the replacing case above, which leaves the patch
    // content as the reason for the second record.
    for (int y = 35; y <= 45; ++y)
        for (int x = 65; x <= 75; ++x) b.img.at(x, y) = (x + y) % 2 ? 255 : 0;
    b.add({90, 90, 40, 40, 78, 0});
    b.book(pass1(70, 40, 0.75f));
    EXPECT_EQ(b.records.size(), 2);
}

TEST(SuspectSearchBookkeeping, LowAgreementIsAppended) {
    // best exactly 0.001 neither merges with a scored record nor meets an
    // unscored one: below weak it is appended.
    Books b;
    b.add({52, 52, 2, 2, 40, 0});
    b.add({53, 53, 3, 3, 0, 0});
    // The suspect is within reach of both records, about 2.8 px from the scored one and 1.4 px
    // from the unscored one, so distance is not what keeps them apart. Its score, 0.1 truncated,
    // is 0.
    b.book(pass1(4, 4, 0.001f));
    ASSERT_EQ(b.records.size(), 3);
    EXPECT_TRUE(sameRecord(b.records[2], {54, 54, 4, 4, 0, 0}));
}

}  // namespace
