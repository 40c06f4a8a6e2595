// findSuspectedFlaws end to end on synthetic boards: registration of exact
// crops, local tile shifts, flaws that must give records where they are, and
// the masks and background codes that keep records away.
#include <gtest/gtest.h>

#include "tarvik/fixtures/sample_board.h"
#include "tarvik/fixtures/scene_builder.h"

namespace {

using scene::Pt;
using scene::Rect;
using scene::SceneBuilder;
using scene::SuspectSearchRun;

constexpr int kCad = 360, kImg = 240;

// The sample board drawn 4 px inside an image window, so that no feature
// crosses the image's edge and an exact crop matches the CAD everywhere.
SceneBuilder boardWithWindow(int originX, int originY) {
    SceneBuilder b(kCad, kCad);
    scene::drawSampleBoard(b, {originX + 4, originY + 4, originX + kImg - 5, originY + kImg - 5});
    b.imageWindow(originX, originY, kImg, kImg);
    return b;
}

TEST(SuspectSearchScenes, ExactCropRegistersWithoutRecords) {
    SceneBuilder b = boardWithWindow(75, 48);
    SuspectSearchRun run(b);
    const scene::Gray before = run.img;
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.origin[0], 75);
    EXPECT_EQ(run.origin[1], 48);
    EXPECT_GT(run.score, 0.999f);
    for (const TileOffset& t : run.grid.tiles) {
        EXPECT_EQ(t.dx, 0);
        EXPECT_EQ(t.dy, 0);
    }
    // The CAD outline comes back drawn into the image with 128.
    const scene::Gray cad = b.cad();
    int outline = 0;
    for (int y = 1; y < kImg - 1; ++y)
        for (int x = 1; x < kImg - 1; ++x) {
            const bool material = cad.at(75 + x, 48 + y) != 0;
            const bool edge = material && (cad.at(75 + x - 1, 48 + y) == 0 ||
                                           cad.at(75 + x + 1, 48 + y) == 0 ||
                                           cad.at(75 + x, 48 + y - 1) == 0 ||
                                           cad.at(75 + x, 48 + y + 1) == 0);
            outline += edge;
            ASSERT_EQ(run.img.at(x, y), edge ? 128 : before.at(x, y));
        }
    EXPECT_GT(outline, 500);
}

}  // namespace
