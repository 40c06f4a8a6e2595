/*
 * Compares the image with the CAD, keeps the difference region at the centre and looks for holes
 * enclosed in it. The signed map in the difference plane feeds first the border flags, then the
 * hole search. The CAD plane is read as a skeleton whose pixel nearest the centre supplies the CAD
 * width and the local direction. Flags, direction, width and void marker stay in the run for later
 * decisions such as borderTestHits, and a hole that is too large ends the classification here.
 */
#include "inspection/inspect/first_classifier/holes.h"

#include <algorithm>
#include <cmath>

#include "inspection/inspect/checks/difference_regions.h"
#include "inspection/inspect/first_classifier/decisions.h"
#include "inspection/inspect/windows/window_tests.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

constexpr uint8_t kExtra = 255;
constexpr uint8_t kMissing = 128;
constexpr int kLast = kWindowSide - 1;
constexpr int kFlagReach = 3;  // columns or rows either side of the skeleton point
constexpr double kAnglePi = 3.14159;
constexpr double kWidthGuard = 0.01;  // keeps a zero CAD width out of the divisor

inline uint8_t at(const uint8_t* w, int x, int y) { return w[y * kWindowSide + x]; }

inline bool inWindow(int v) { return v >= 0 && v <= kLast; }

// Extra material where the CAD is empty, at one pixel.
bool extraOnEmpty(const uint8_t* diff, const uint8_t* cad, int x, int y) {
    return inWindow(x) && inWindow(y) && at(diff, x, y) == kExtra && at(cad, x, y) == 0;
}

// Extra material somewhere on a full row or column while the CAD holds no
// material anywhere on it.
bool extraOnEmptyLine(const uint8_t* diff, const uint8_t* cad, int index, bool row) {
    // A band wide enough to push the line out of the window gives no flag instead of a read
    // outside it.
    if (!inWindow(index)) return false;
    bool extra = false;
    for (int i = 0; i < kWindowSide; ++i) {
        const int x = row ? i : index, y = row ? index : i;
        // One CAD pixel anywhere on the line rules it out, even far from the extra material, so
        // the result stands only after the whole line has been walked.
        if (at(cad, x, y) == 255) return false;
        extra = extra || at(diff, x, y) == kExtra;
    }
    return extra;
}

InnerBorderFlags borderFlagsOf(const uint8_t* diff, const uint8_t* cad, int bandX, int bandY) {
    // The first and last columns and rows inside the bands: in a 120-pixel window a band of 10
    // gives 10 and 109.
    const int left = bandX, right = kLast - bandX, top = bandY, bottom = kLast - bandY;
    InnerBorderFlags f;
    f.topLeft = extraOnEmpty(diff, cad, left, top);
    f.topRight = extraOnEmpty(diff, cad, right, top);
    f.bottomLeft = extraOnEmpty(diff, cad, left, bottom);
    f.bottomRight = extraOnEmpty(diff, cad, right, bottom);
    f.top = extraOnEmptyLine(diff, cad, top, true);
    f.bottom = extraOnEmptyLine(diff, cad, bottom, true);
    f.left = extraOnEmptyLine(diff, cad, left, false);
    f.right = extraOnEmptyLine(diff, cad, right, false);
    return f;
}

// 255 where the image has material the CAD lacks, 128 where it lacks CAD
// material, 0 where they agree.
void signedDifference(uint8_t* diff, const uint8_t* image, const uint8_t* cad) {
    for (int i = 0; i < kWindowBytes; ++i)
        diff[i] = image[i] == cad[i] ? 0 : image[i] > cad[i] ? kExtra : kMissing;
}

// Accepts a skeleton that has drifted by one row, so a slightly slanted line still counts as
// continuing sideways.
bool anySetInColumn(const uint8_t* w, int x, int y) {
    return at(w, x, y - 1) != 0 || at(w, x, y) != 0 || at(w, x, y + 1) != 0;
}

bool anySetInRow(const uint8_t* w, int x, int y) {
    return at(w, x - 1, y) != 0 || at(w, x, y) != 0 || at(w, x + 1, y) != 0;
}

// The skeleton point's direction from the centre, folded into -90..90.
float directionAngle(int sx, int sy) {
    float a = static_cast<float>(
        std::atan2(double(sy - kWindowCentre), double(sx - kWindowCentre)) / kAnglePi * 180.0);
    // A direction and its opposite describe the same line. A point 10 left of and 10 below the
    // centre gives about 135 degrees, which folds to -45, the same as a point 10 right and 10
    // above.
    if (a > 90.0f) a -= 180.0f;
    if (a < -90.0f) a += 180.0f;
    return a;
}

}  // namespace

StageOutcome runHoleStage(FirstClassifierRun& run) {
    uint8_t* diff = run.differencePlane();
    const uint8_t* cad = run.cadWindow;
    const uint8_t* skeleton = run.cadPlane();

    // The CAD side is the window itself, since the CAD plane holds the skeleton at this point.
    signedDifference(diff, run.imagePlane(), cad);
    // Has to come before the border flags: they should report only extra material that belongs to
    // the centre region, not unrelated differences at the border.
    keepCentreRegion(run.stack, diff);
    run.border = borderFlagsOf(diff, cad, run.bandX, run.bandY);

    int maxHoleWidth = 0, maxHoleHeight = 0;
    bool clean = true;
    const bool found = diffRegionsSigned(run.stack, diff, cad, run.imagePlane(), &maxHoleWidth,
                                         &maxHoleHeight, &clean);

    int x = 0, y = 0;
    float distance = 0.0f;
    const int v = nearestSetPixelValue(skeleton, kWindowCentre, kWindowCentre, &x, &y, &distance,
                                       run.featureClass == kClassRectangularPad);
    // The skeleton pixel's value counts as half the CAD width, so a value of 6 gives a width of
    // 12.
    run.wCad = 2 * v;
    if (run.featureClass == kClassLine) run.cadLineEnd = isLineEndAt(skeleton, x, y);

    // The direction tests look 3 pixels to each side, so the point is held to 3..116 in a
    // 120-pixel window; x = 1 becomes 3. The line-end test above uses the point before clamping.
    run.sx = std::clamp(x, kFlagReach, kLast - kFlagReach);
    run.sy = std::clamp(y, kFlagReach, kLast - kFlagReach);
    run.horizontal = anySetInColumn(skeleton, run.sx - kFlagReach, run.sy) &&
                     anySetInColumn(skeleton, run.sx + kFlagReach, run.sy);
    run.vertical = anySetInRow(skeleton, run.sx, run.sy - kFlagReach) &&
                   anySetInRow(skeleton, run.sx, run.sy + kFlagReach);
    // An angle of 0 is stored for horizontal and vertical skeletons, so the angle alone does not
    // tell the direction; the two flags have to be read with it.
    run.angle = run.horizontal || run.vertical ? 0.0f : directionAngle(run.sx, run.sy);

    if (found) {
        const int m = std::max(maxHoleWidth, maxHoleHeight);
        if (run.featureClass == kClassLine) {
            // On a line the hole is judged relative to the CAD width. With wCad = 12 and a hole 5
            // wide, 6 / 12.01 is just under 0.5, so a limit of 0.5 is not exceeded. No code is set
            // yet: the marker keeps the width, which finalDecision uses as the score.
            const double width = run.wCad + kWidthGuard;
            const float limit = run.param(InspectParam::kEnclosedVoidRatio);
            if ((maxHoleWidth + 1) / width > limit || (maxHoleHeight + 1) / width > limit)
                run.voidMarker = static_cast<float>(width);
        } else if (run.featureClass == kClassRectangularPad) {
            // Off a line the larger side of the hole is compared directly in pixels, and reaching
            // the limit is enough.
            if (m >= run.param(InspectParam::kHoleInRectPad)) {
                run.pendingCode = kFlawHoleInRectPad;
                run.setScore(static_cast<float>(m));
            }
        } else if (m >= run.param(InspectParam::kHoleInFeature)) {
            run.pendingCode = kFlawHoleInFeature;
            run.setScore(static_cast<float>(m));
        }
    }

    // Nothing but enclosed holes differs near the centre.
    if (found && clean) return finalDecision(run);
    // Other differences remain here. A hole code still ends the classification, but a line's void
    // marker only travels on in the run, so a later stage can report a different flaw first.
    if (run.pendingCode != 0) return run.pendingCode;
    return std::nullopt;
}

}  // namespace tarvik
