// findSuspectedFlaws on real board pairs (skipped when their folder is
// absent): the registration lands on the pair's own alignment, the records
// find the annotated defects, and the library's stages agree with the plain
// reference bit for bit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tarvik/fixtures/real_boards.h"
#include "tarvik/fixtures/search_comparison.h"
#include "tarvik/reference/plain_suspect_search.h"

namespace {

TEST(SuspectSearchRealBoards, RegistersAndFindsTheAnnotatedDefects) {
    const auto pairs = real_boards::loadPairs(real_boards::dataFolder());
    // Without pairs the totals would all be 0 and both closing checks would pass on nothing, so
    // the test reports a skip instead.
    if (pairs.empty()) GTEST_SKIP() << "no real board pairs (set TARVIK_DEEPPCB_DIR)";
    int boxes = 0, hit = 0, outside = 0, records = 0;
    for (const real_boards::BoardPair& pair : pairs) {
        SCOPED_TRACE(pair.id);
        scene::SuspectSearchRun run = real_boards::searchInputs(pair, {});
        const scene::SearchOutcome lib = scene::runWithStages(run, tarvik::kSuspectSearchStages);
        const scene::SearchOutcome plain = scene::runWithStages(run, reference::kPlainStages);
        // An exact comparison: an empty string means that no output differed between the two sets
        // of stages.
        EXPECT_EQ(scene::firstDifference(lib, plain), "");

        int ox = 0, oy = 0;
        real_boards::trueOrigin(pair, &ox, &oy);
        // Each axis may be off by two pixels on its own.
        EXPECT_LE(std::abs(lib.origin[0] - ox), 2);
        EXPECT_LE(std::abs(lib.origin[1] - oy), 2);
        EXPECT_GT(lib.score, 0.99f);
        const real_boards::Tally t = real_boards::tallyRecords(pair, lib.records);
        std::printf(
            "%s origin %d,%d (aligned %d,%d) score %.4f records %d boxes %d/%zu outside %d\n",
            pair.id.c_str(), lib.origin[0], lib.origin[1], ox, oy, lib.score, lib.count, t.boxesHit,
            pair.defects.size(), t.recordsOutside);
        // Summed over the pairs, because recall and stray records are judged on the whole set; a
        // single weak pair does not fail the test.
        boxes += int(pair.defects.size());
        hit += t.boxesHit;
        outside += t.recordsOutside;
        records += lib.count;
    }
    std::printf("all pairs: %d of %d boxes hit, %d of %d records in no box\n", hit, boxes, outside,
                records);
    // Whole-number form of hit / boxes >= 0.8, which also avoids dividing by zero: 10 boxes need 8
    // hits.
    EXPECT_GE(hit * 10, boxes * 8) << "recall below 80%";
    // In the same way, 100 records allow 25 outside.
    EXPECT_LE(outside * 4, records) << "more than a quarter of the records in no box";
}

}  // namespace
