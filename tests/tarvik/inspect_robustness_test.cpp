// inspect through its export on drawn boards with random flaws, random
// candidates (on features, at every border, beyond the image, NaN and huge
// points) and random settings (0, negative, huge, NaN): every call must stay
// inside its buffers (the sanitizer builds watch that) and return a count
// within the room given, with reported codes only. Fixed seeds keep each run
// the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tarvik.h"
#include "tarvik/fixtures/inspect_boards.h"

namespace {

using scene::InspectRun;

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
        InspectRun run = scene::randomBoardCall(seed);
        candidates += runChecked(run);
    }
    EXPECT_GT(candidates, 200);
}

// The known board with settings that reach deep into the checks, a few of
// them spoiled at random, and candidates at and around its flaws.
TEST(InspectRobustness, KnownBoardRandomFlawsAndSettings) {
    int candidates = 0;
    for (unsigned seed = 200; seed < 224; ++seed) {
        SCOPED_TRACE(seed);
        InspectRun run = scene::knownBoardCall(seed);
        candidates += runChecked(run);
    }
    EXPECT_GE(candidates, 200);
}

// Speckled images, gray levels other than 0 and 255, and CAD patches of
// every code: many small regions for the fills, thinning and fits.
TEST(InspectRobustness, SpeckledImagesAndArbitraryCadCodes) {
    for (unsigned seed = 300; seed < 308; ++seed) {
        SCOPED_TRACE(seed);
        InspectRun run = scene::speckledBoardCall(seed);
        runChecked(run);
    }
}

// Images at and around the smallest size with an inspected pixel (94), CADs
// smaller than the image, larger, or a single pixel.
TEST(InspectRobustness, TinyImagesAndCads) {
    for (int k = 0; k < scene::kTinyBoardCalls; ++k) {
        SCOPED_TRACE(k);
        InspectRun run = scene::tinyBoardCall(k);
        runChecked(run);
    }
}

}  // namespace
