// The search driver with stages plugged in by the test: what the driver
// hands them, the capacity rule and the final de-duplication.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "inspection/suspect_search/driver.h"
#include "inspection/suspect_search/settings.h"
#include "tarvik/suspect_search_scene.h"

namespace {

using suspect_scene::kSentinel;
using suspect_scene::Scene;
using tarvik::SuspectSearch;

// What the plugged-in stages saw and what they are to do; one search at a time.
struct StageScript {
    bool prepared = false, registered = false, edgesRun = false;
    // A count of pixels cannot be negative, so -1 still showing after a search means the
    // preparation stage was not called.
    int64_t setCount = -1;
    tarvik::SuspectSearchSettings settings;
    bool edgesFound = true;
    std::vector<SuspectRecord> suspects;  // offered to the record list in order
    int refusedAppends = 0;
    bool scratchChecked = false;
};
// Global because the stages are plain functions without a context argument. It keeps its values
// between searches, so a test that runs several has to assign a new StageScript before each.
StageScript script;

void noShrink(const uint8_t*, uint8_t*, int, int, int) {}

void recordPreparation(SuspectSearch& search) {
    script.prepared = true;
    script.setCount = search.setCount;
    script.settings = search.settings;
    // Every plane and the fill stack are cleared and hold both geometries.
    const auto& call = search.call;
    // CAD rows count with their stride, image rows with their bare width. Converting the first
    // factor to size_t keeps the products out of int arithmetic.
    const size_t need = std::max(size_t(call.cadStride) * call.cadHeight,
                                 size_t(call.imgWidth) * call.imgHeight);
    // The fill stack must hold exactly one pair per whole 6x6 block: 200x150 px gives 33 x 25 =
    // 825 pairs, the partial column at the right dropped by the integer division.
    bool clear = search.scratch.planeBytes() >= need &&
                 search.scratch.fillStackPairs() == size_t(call.cadWidth / 6) * (call.cadHeight / 6);
    for (int p = 0; p < tarvik::SuspectSearchScratch::kPlaneCount; ++p) {
        uint8_t* plane = search.scratch.plane(p);
        for (size_t i = 0; i < search.scratch.planeBytes(); ++i) {
            // Each byte is tested before it is overwritten. As the planes are handled in turn, one
            // that overlapped an earlier plane would show 0xA5 here and fail the check.
            clear = clear && plane[i] == 0;
            plane[i] = 0xA5;  // the sanitizers see any plane overrun
        }
    }
    int16_t* stack = search.scratch.fillStack();
    for (size_t i = 0; i < 2 * search.scratch.fillStackPairs(); ++i) stack[i] = -1;
    script.scratchChecked = clear;
}

// Stands in for registration by writing fixed results through the call's output pointers, so a
// test can tell that they reached the caller. 0.5f has an exact binary form, so the score can be
// compared with EXPECT_EQ.
void registerAtFixedPlace(SuspectSearch& search) {
    script.registered = true;
    search.call.origin[0] = 40;
    search.call.origin[1] = 41;
    *search.call.score = 0.5f;
    if (search.call.tileOffsets)
        for (TileOffset& t : search.call.tileOffsets->tiles) t = {1, -1};
}

// Returning false comes before any append, so the scripted suspects are then not offered at all.
bool offerSuspects(SuspectSearch& search) {
    script.edgesRun = true;
    if (!script.edgesFound) return false;
    for (const SuspectRecord& r : script.suspects) {
        // The break limits a search to one refused append, however many suspects remain; the
        // capacity test relies on that count being 1.
        if (search.records.full()) {
            // A stage that ignored the rule still cannot write past the room.
            script.refusedAppends += !search.records.append(r);
            break;
        }
        search.records.append(r);
    }
    return true;
}

constexpr tarvik::SuspectSearchStages kScriptedStages{&noShrink, &recordPreparation,
                                                      &registerAtFixedPlace, &offerSuspects};

// The tag fills both CAD coordinates, so a record can be recognised by cadX after de-duplication
// has moved it to another slot.
SuspectRecord at(int imgX, int imgY, int tag = 0) { return {tag, tag, imgX, imgY, 50, 0}; }

// Neighbours lie 10 px apart in one row, too far for de-duplication to drop one, so the number
// returned depends on capacity alone. Tags start at 1.
std::vector<SuspectRecord> spreadSuspects(int n) {
    std::vector<SuspectRecord> v;
    for (int i = 0; i < n; ++i) v.push_back(at(10 * i, 5, i + 1));
    return v;
}

int run(Scene& s) { return tarvik::runSuspectSearch(s.call(), kScriptedStages); }

class SuspectSearchDriver : public ::testing::Test {
protected:
    void SetUp() override { script = StageScript{}; }
};

TEST_F(SuspectSearchDriver, SettingsTable) {
    struct Case {
        const char* name;
        int radius, margin, merge, near, mode;
        int r, m, mergeOut, nearOut, vMargin;
    };
    // The rows pin a radius held within 1..10 and lower bounds of 50, 10 and 50 for margin, merge
    // and near distance. Modes 1 and -2 give a vertical margin of 30, modes 2 and 5 give 10.
    const Case cases[] = {
        {"radius 0, margin 20, merge 3, near 0, mode 1", 0, 20, 3, 0, 1, 1, 50, 10, 50, 30},
        {"radius 25, mode 2", 25, 50, 10, 50, 2, 10, 50, 10, 50, 10},
        {"in range stays", 7, 64, 12, 70, 5, 7, 64, 12, 70, 10},
        {"negative values", -3, -100, -1, -50, -2, 1, 50, 10, 50, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tarvik::SuspectSearchCall call;
        call.radius = c.radius;
        call.margin = c.margin;
        call.mergeDistance = c.merge;
        call.nearDistance = c.near;
        call.mode = c.mode;
        call.matchThreshold = 0.8f;
        call.vetoHalfSize = -4;
        call.vetoOnPadBackground = true;
        call.exhaustive = true;
        const tarvik::SuspectSearchSettings s = tarvik::deriveSearchSettings(call);
        EXPECT_EQ(s.radius, c.r);
        EXPECT_EQ(s.margin, c.m);
        EXPECT_EQ(s.mergeDistance, c.mergeOut);
        EXPECT_EQ(s.nearDistance, c.nearOut);
        EXPECT_EQ(s.verticalMargin, c.vMargin);
        EXPECT_EQ(s.matchThreshold, 0.8f);
        // The comparison is exact, so the expected value subtracts in double and narrows once;
        // plain float arithmetic could differ in the last bit.
        EXPECT_EQ(s.weakThreshold, float(double(0.8f) - 0.1));
        // Unlike the distances, a negative half size passes through unchanged.
        EXPECT_EQ(s.vetoHalfSize, -4);
        EXPECT_TRUE(s.vetoOnPadBackground);
        EXPECT_TRUE(s.exhaustive);
    }

    // The driver hands the derived settings to its stages.
    Scene scene;
    // These raw values differ from the derived ones, so a driver that passed the call's own
    // numbers on would fail below.
    scene.radius = 25;
    scene.mode = 2;
    scene.margin = 20;
    run(scene);
    ASSERT_TRUE(script.prepared);
    EXPECT_EQ(script.settings.radius, 10);
    EXPECT_EQ(script.settings.margin, 50);
    EXPECT_EQ(script.settings.verticalMargin, 10);
}

TEST_F(SuspectSearchDriver, MaterialInsideTheBandDecidesWhetherStagesRun) {
    for (int inside : {30, 31}) {
        SCOPED_TRACE(inside);
        script = StageScript{};
        Scene s;
        for (int y = 55; y < 65; ++y)
            for (int x = 55; x < 65; ++x) s.img.at(x, y) = 0;
        // A two-row strip, which the cleaning keeps.
        for (int i = 0; i < inside; ++i) s.img.at(50 + i / 2, 60 + i % 2) = 9;
        for (int x = 0; x < 40; ++x) s.img.at(x, 10) = 255;  // outside the band
        for (int x = 0; x < 40; ++x) s.img.at(x, 11) = 255, s.imgMask.at(x, 11) = 1;  // masked
        run(s);
        EXPECT_EQ(script.prepared, inside == 31);
        EXPECT_EQ(script.registered, inside == 31);
        EXPECT_EQ(script.edgesRun, inside == 31);
        if (inside == 31) {
            // The total includes the 40 unmasked pixels outside the band, though they do not help
            // to start the stages; the 40 masked ones are left out.
            EXPECT_EQ(script.setCount, 31 + 40);
            EXPECT_TRUE(script.scratchChecked);
        }
    }
}

TEST_F(SuspectSearchDriver, NoEdgeAfterRegistrationKeepsTheRegistration) {
    Scene s;
    script.edgesFound = false;
    script.suspects = spreadSuspects(3);
    EXPECT_EQ(run(s), 0);
    EXPECT_EQ(s.origin[0], 40);
    EXPECT_EQ(s.origin[1], 41);
    EXPECT_EQ(s.score, 0.5f);
    EXPECT_EQ(s.grid.tiles[24].dx, 1);
    EXPECT_EQ(s.firstWrittenFrom(0), -1);

    // Without a grid the search runs all the same.
    Scene noGrid;
    noGrid.withGrid = false;
    // Without this reset edgesFound would still be false and the second search would return 0.
    script = StageScript{};
    script.suspects = spreadSuspects(2);
    EXPECT_EQ(run(noGrid), 2);
    EXPECT_EQ(noGrid.grid.tiles[0].dx, kSentinel);
}

TEST(SuspectRecordCapacity, RuleTable) {
    struct Case {
        int64_t count, capacity;
        bool reached;
    };
    // Capacity counts int32 values, six per record, and is reached when (count + 1) x 6 exceeds
    // it: with one record stored the next needs 12, so 11 is too small and 12 is enough.
    const Case cases[] = {
        {0, 5, true},
        {0, 6, false},
        {1, 11, true},
        {1, 12, false},
        {0, 0, true},
        {0, -6, true},
        {357913940, INT_MAX, false},  // (count + 1) x 6 = 2147483646
        {357913941, INT_MAX, true},   // 2147483652: past the int32 range
        {INT_MAX, INT_MAX, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tarvik::recordCapacityReached(c.count, c.capacity), c.reached)
            << c.count << " records, capacity " << c.capacity;
}

TEST_F(SuspectSearchDriver, CapacityRuleLeavesTheGuardBandUntouched) {
    struct Case {
        int capacity;
        int written;
    };
    // Capacity 20 takes three records, 18 values, and leaves two values unused because a fourth
    // would need 24. Ten suspects are more than any of these capacities can take.
    for (const Case c : {Case{5, 0}, Case{6, 1}, Case{20, 3}, Case{24, 4}, Case{0, 0},
                         Case{-12, 0}}) {
        SCOPED_TRACE(c.capacity);
        script = StageScript{};
        script.suspects = spreadSuspects(10);
        Scene s;
        s.setCapacity(c.capacity);
        EXPECT_EQ(run(s), c.written);
        EXPECT_EQ(script.refusedAppends, 1) << "the list refuses the record that does not fit";
        // Registration is written; every int32 after the last record is not.
        EXPECT_EQ(s.origin[0], 40);
        EXPECT_EQ(s.firstWrittenFrom(size_t(6) * c.written), -1);
        for (int i = 0; i < c.written; ++i) {
            const SuspectRecord& r = s.recordArray()[i];
            EXPECT_EQ(r.imgX, 10 * i);
            EXPECT_EQ(r.cadX, i + 1);
        }
    }
}

TEST_F(SuspectSearchDriver, DeduplicationTable) {
    struct Case {
        const char* name;
        std::vector<SuspectRecord> in;
        std::vector<int> out;  // tags (cadX) in the order left
    };
    // In the four-record row, tag 2 is 1 px from tag 1 and tag 4 takes its slot; tag 4 is 3 px
    // away, so it goes too and tag 3 moves in. Tag 3 is now last and stays, although it is only 2
    // px from tag 1.
    const Case cases[] = {
        {"3 px apart: the later one goes", {at(0, 0, 1), at(3, 0, 2), at(50, 50, 3)}, {1, 3}},
        {"3 px apart, the later one last: both stay", {at(0, 0, 1), at(3, 0, 2)}, {1, 2}},
        {"sqrt(10) apart: both stay", {at(0, 0, 1), at(3, 1, 2), at(90, 90, 3)}, {1, 2, 3}},
        {"the last record moves into the slot, which is examined again",
         {at(0, 0, 1), at(1, 0, 2), at(2, 0, 3), at(3, 0, 4)}, {1, 3}},
        {"a moved-in last record stays last",
         {at(0, 0, 1), at(2, 2, 2), at(1, 1, 3), at(60, 60, 4)}, {1, 4, 3}},
        {"image positions decide, not CAD positions",
         {{0, 0, 5, 5, 10, 0}, {0, 0, 40, 40, 10, 0}, {9, 9, 6, 6, 10, 0}, {7, 7, 99, 99, 1, 0}},
         {0, 0, 7}},
        {"one record", {at(4, 4, 1)}, {1}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script = StageScript{};
        script.suspects = c.in;
        Scene s;
        const int n = run(s);
        // Must be an ASSERT: with a larger n the loop below would index past the end of c.out.
        ASSERT_EQ(n, int(c.out.size()));
        for (int i = 0; i < n; ++i) EXPECT_EQ(s.recordArray()[i].cadX, c.out[i]) << "slot " << i;
    }
}

}  // namespace
