/*
 * Judges the line in two steps, with the result of the first held back until the second is done.
 * The half-width comparison measures CAD and image skeletons near the centre and returns a pending
 * code. The edge decision then marks where the aligned planes differ, measures those differences
 * along the CAD edges, and tests extra material, then missing material; the pending code counts
 * only if neither is reported. Both steps overwrite the image work plane, so the aligned CAD and
 * image must be put into the work planes between the two calls.
 */
#include "inspection/inspect/second_classifier/width_decisions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "base/numeric.h"
#include "imaging/seed_fill.h"
#include "imaging/thinning.h"
#include "inspection/inspect/second_classifier/pad_fill.h"
#include "inspection/inspect/windows/edge_widths.h"
#include "inspection/inspect/windows/geometry.h"
#include "inspection/inspect/windows/skeleton_tools.h"
#include "inspection/inspect/windows/window_edits.h"

namespace tarvik {

namespace {

using imaging::pixelOffset;

constexpr int kSide = kPlaneSide;
constexpr int kLast = kSide - 1;
constexpr int kCentre = kPlaneCentre;

constexpr int kMaxWalkReach = 20;
constexpr int kDifferenceLevel = 85;  // two-level planes differ by 255
constexpr uint8_t kExtra = 255;
constexpr uint8_t kMissing = 128;
constexpr float kWidthMeasured = 0.1f;
// Floor for the CAD half-width used as a divisor. It rules out a division by 0 where no position
// was found, and keeps hairlines from inflating the ratio: a width of 4 on a half-width of 2 gives
// 4 * 0.5 / 5 = 0.4, not 1.
constexpr int kMinCadHalfWidth = 5;
constexpr float kThinStrokeRatio = 0.4f;
// Far above any pixel value, so the loss computed from it is negative and cannot replace the
// measured ratio.
constexpr int kNoImageStroke = 99999;
constexpr float kMaxMissingRatio = 0.99f;

// Takes 64 bits because band positions can lie outside the plane.
bool insidePlane(int64_t v) { return v >= 0 && v <= kLast; }

// The value of the set pixel nearest (x, y) by squared distance, the first in
// column-major order among equally near ones; 0 on an empty plane.
int nearestSkeletonValue(const uint8_t* skeleton, int x, int y) {
    int64_t best = INT64_MAX;
    int value = 0;
    for (int col = 0; col < kSide; ++col) {
        for (int row = 0; row < kSide; ++row) {
            const uint8_t v = skeleton[pixelOffset(col, row, kSide)];
            if (v == 0) continue;
            const int64_t dx = col - x, dy = row - y;
            const int64_t d2 = dx * dx + dy * dy;
            if (d2 < best) {
                best = d2;
                value = v;
            }
        }
    }
    return value;
}

// Marks extra (255) and missing (128) material of the band in the difference
// plane, and in the edge plane those differences that lie on a CAD edge.
void markDifferences(const uint8_t* cad, const uint8_t* image, const SecondClassifierAlignment& a,
                     const ComparisonBand& band, uint8_t* diff, uint8_t* edges) {
    const int64_t y0 = std::max<int64_t>(band.firstRow, 0);
    const int64_t y1 = std::min<int64_t>(band.lastRow, kLast);
    const int64_t x0 = std::max<int64_t>(band.firstColumn, 0);
    const int64_t x1 = std::min<int64_t>(band.lastColumn, kLast);
    for (int64_t y = y0; y <= y1; ++y) {
        const int64_t cy = y + a.dy;
        // The CAD pixel must have all four neighbours inside the plane, since the edge test below
        // reads them unchecked.
        if (cy < 1 || cy > kLast - 1) continue;
        for (int64_t x = x0; x <= x1; ++x) {
            const int64_t cx = x + a.dx;
            if (cx < 1 || cx > kLast - 1) continue;
            const uint8_t* c = cad + cy * kSide + cx;
            // Image pixel (x, y) is compared with CAD pixel (x + dx, y + dy); both output planes
            // are written at the image position. On two-level planes the difference is 255 for
            // extra material, -255 for missing and 0 otherwise.
            const int d = int{image[y * kSide + x]} - int{*c};
            if (d > kDifferenceLevel)
                diff[y * kSide + x] = kExtra;
            else if (d < -kDifferenceLevel)
                diff[y * kSide + x] = kMissing;
            else
                continue;
            // Both sides of a CAD boundary count as edge: a set pixel with a clear 4-neighbour,
            // and a clear pixel with a set one. Extra material starts on the clear side and
            // missing material on the set side, so each can touch an edge pixel.
            const bool onEdge = *c != 0
                                    ? (c[kSide] == 0 || c[-1] == 0 || c[1] == 0 || c[-kSide] == 0)
                                    : (c[kSide] != 0 || c[-1] != 0 || c[1] != 0 || c[-kSide] != 0);
            if (onEdge) edges[y * kSide + x] = 255;
        }
    }
}

// Where the band's outer rows and columns cut the CAD, the CAD counts as
// edge: read at the unshifted positions.
void markBandCuts(const uint8_t* cad, const ComparisonBand& band, uint8_t* edges) {
    const int64_t rs = band.firstRow, cs = band.firstColumn;
    auto mark = [&](int64_t x, int64_t y) {
        if (insidePlane(x) && insidePlane(y) && cad[y * kSide + x] != 0) edges[y * kSide + x] = 255;
    };
    // The far lines mirror the near ones: a first row of 10 also marks row 229.
    for (int64_t x = std::max<int64_t>(cs, 0); x <= std::min<int64_t>(kLast - cs, kLast); ++x) {
        mark(x, rs);
        mark(x, kLast - rs);
    }
    for (int64_t y = std::max<int64_t>(rs, 0); y <= std::min<int64_t>(kLast - rs, kLast); ++y) {
        mark(cs, y);
        mark(kLast - cs, y);
    }
}

// Keeps only the largest 4-connected region of the image (the first in
// column-major order of its first pixel among equally large ones), as 255.
void keepLargestImagePiece(int16_t* stack, uint8_t* image) {
    // From here 128 means not yet visited, 255 the largest piece so far and 0 background or a
    // discarded piece. Each fill takes its piece out of 128, so no piece is counted twice.
    for (size_t i = 0; i < kPlaneBytes; ++i)
        if (image[i] != 0) image[i] = kMissing;
    int bestCount = 0, bestX = -1, bestY = -1;
    for (int x = 0; x < kSide; ++x) {
        for (int y = 0; y < kSide; ++y) {
            if (image[pixelOffset(x, y, kSide)] != kMissing) continue;
            const int count =
                imaging::seedFillGray8(stack, image, kSide, kSide, kSide, x, y, 255, nullptr);
            // A larger piece displaces the former best, which is erased from its remembered seed.
            // At most one piece is therefore 255 after each round.
            if (count > bestCount) {
                if (bestX >= 0)
                    imaging::seedFillGray8(stack, image, kSide, kSide, kSide, bestX, bestY, 0,
                                           nullptr);
                bestCount = count;
                bestX = x;
                bestY = y;
            } else {
                imaging::seedFillGray8(stack, image, kSide, kSide, kSide, x, y, 0, nullptr);
            }
        }
    }
}

// The smallest half-width of the image's main stroke skeleton within the
// square of reach `w` around (px, py); kNoImageStroke when there is none.
int thinnestImageStroke(const SecondClassifierPlanes& planes, int spurCount, int px, int py,
                        float w) {
    // Overwrites the image work plane, so the differences must have been marked before this runs.
    uint8_t* image = planes.imageWork;
    std::memcpy(image, planes.imagePlane, kPlaneBytes);
    keepLargestImagePiece(planes.fillStack, image);
    imaging::thinBinaryGray8(image, kSide, kSide, kSide);
    weightObliqueEdges(image, kSide, kSide, kSide);
    int ends = spurCount;
    pruneCentreSpurs(image, &ends);

    int xa = 0, xb = 0, ya = 0, yb = 0;
    // The bounds are truncated before they are clipped to the plane: px = 100 and w = 6.5 give
    // columns 93 to 106. A bound that does not convert to int counts as no stroke found.
    if (!imaging::truncToInt(static_cast<float>(px) - w, xa) ||
        !imaging::truncToInt(static_cast<float>(px) + w, xb) ||
        !imaging::truncToInt(static_cast<float>(py) - w, ya) ||
        !imaging::truncToInt(static_cast<float>(py) + w, yb))
        return kNoImageStroke;
    xa = std::max(xa, 0);
    ya = std::max(ya, 0);
    xb = std::min(xb, kLast);
    yb = std::min(yb, kLast);
    int thinnest = kNoImageStroke;
    for (int y = ya; y <= yb; ++y) {
        const uint8_t* row = image + pixelOffset(0, y, kSide);
        for (int x = xa; x <= xb; ++x)
            if (row[x] != 0) thinnest = std::min(thinnest, int{row[x]});
    }
    return thinnest;
}

// Sets a full width against the full line width, twice the half-width: 6 on a half-width of 10
// gives 0.3. The half-width must not be 0; callers pass at least kMinCadHalfWidth.
float halfRatio(float width, int halfWidth) {
    return static_cast<float>(static_cast<double>(width) * 0.5 / static_cast<double>(halfWidth));
}

// Halves plane pixels to window pixels, rounding toward 0: column 150 gives 15, column 117 gives
// -1.
void writeOffset(const int pos[2], int* offsetX, int* offsetY) {
    *offsetX = (pos[0] - kCentre) / 2;
    *offsetY = (pos[1] - kCentre) / 2;
}

}  // namespace

// Needs the CAD line skeleton to be in place already. The image gets the same pad fill, from the
// same CAD codes, as the CAD had before thinning, so that pads are treated alike on both sides.
PendingWidthCode compareLineHalfWidths(const SecondClassifierPlanes& planes,
                                       const SecondClassifierLimits& limits, float cadHalfWidth,
                                       int cadX, int cadY, int spurCount, float widthFactor) {
    uint8_t* image = planes.imageWork;
    std::memcpy(image, planes.imagePlane, kPlaneBytes);
    fillPads(image, planes.cadCodes);
    imaging::thinBinaryGray8(image, kSide, kSide, kSide);
    int ends = spurCount;
    pruneCentreSpurs(image, &ends);
    weightObliqueEdges(image, kSide, kSide, kSide);

    int rx = -1, ry = -1;
    // Searched from the CAD line's nearest point, not from the plane centre, so that the image is
    // measured beside the CAD line being judged.
    float hwImg = nearestHalfWidth(image, kSide, cadX, cadY, &rx, &ry);
    float hw = cadHalfWidth;
    int reach = -1;
    // The walk may reach twice the CAD half-width, but no more than 20 pixels: a half-width of 7
    // gives 14, one of 12 gives 20.
    if (imaging::truncToInt(static_cast<double>(hw) * 2.0, reach))
        reach = std::min(reach, kMaxWalkReach);
    const int walk = walkLineFrom(planes.cadLineSkeleton, image, &rx, &ry, reach);
    // A positive walk result replaces the image half-width. The CAD half-width is then read again
    // nearest to the point (rx, ry) left by the walk, so that both values belong to the same
    // stretch of line.
    if (static_cast<float>(walk) > 0.0f) {
        hwImg = static_cast<float>(walk);
        int sx = -1, sy = -1;
        hw = nearestHalfWidth(planes.cadLineSkeleton, kSide, rx, ry, &sx, &sy);
    }
    // No CAD line left to compare with: a ratio to a half-width of 0 means nothing.
    if (!(hw > 0.0f)) return {};

    // The table entry is chosen by the CAD half-width, so the thresholds do not depend on the
    // defect being measured.
    const InspectParams t = withWidthEntry(limits.params, limits.widthTable.lookUp(hw));
    const float d = std::fabs(hw - hwImg);
    const float ratio = d / hw;
    // With a CAD half-width of 10, an image half-width of 13 gives a ratio of 0.3, which must
    // exceed the widening threshold times the bend factor.
    if (hwImg > hw) {
        if (ratio > t[InspectParam::kLineWidening] * widthFactor) return {kFlawLineWider, ratio};
        return {};
    }
    // On a thin CAD line one pixel is already a large ratio, so the image half-width is tested
    // against a fixed limit instead; the ratio only serves as the score.
    if (hw <= static_cast<float>(limits.thinCadLimit)) {
        if (hwImg <= static_cast<float>(limits.thinImageLimit)) return {kFlawLineNarrower, ratio};
        return {};
    }
    if (ratio > t[InspectParam::kLineNarrowing] * widthFactor) return {kFlawLineNarrower, ratio};
    return {};
}

// Returns the first code whose threshold is exceeded, so the order of the tests is the priority of
// the flaws. The CAD plane can be reused for the edges because the aligned CAD is in the work
// plane.
int32_t decideEdges(const SecondClassifierPlanes& planes, const SecondClassifierLimits& limits,
                    const SecondClassifierAlignment& alignment, int bandX, int bandY, int spurCount,
                    float widthFactor, const PendingWidthCode& pending, float* score, int* offsetX,
                    int* offsetY) {
    uint8_t* diff = planes.scratch;
    uint8_t* edges = planes.cadPlane;
    uint8_t* cad = planes.cadWork;
    std::memset(diff, 0, kPlaneBytes);
    std::memset(edges, 0, kPlaneBytes);
    const ComparisonBand band = comparisonBand(alignment, bandX, bandY);
    // Has to run before the CAD work plane is thinned below, as it compares the full shapes.
    markDifferences(cad, planes.imageWork, alignment, band, diff, edges);
    markBandCuts(cad, band, edges);
    // Erosion comes after the edges are marked, so it thins the differences but leaves the edge
    // plane whole.
    erodeOnePixel(diff, kSide, kSide, kSide);

    int posE[2] = {-1, -1}, posM[2] = {-1, -1};
    float wE = 0.0f, wM = 0.0f;
    measureEdgeWidths(planes.fillStack, planes.edgePoints, diff, edges, kSide, posE, &wE, posM, &wM,
                      bandX, bandY);
    // Gives back a pixel for the erosion, but only to a width that was really measured; a width of
    // 0 stays 0.
    if (wE > kWidthMeasured) wE += 1.0f;
    if (wM > kWidthMeasured) wM += 1.0f;

    imaging::thinBinaryGray8(cad, kSide, kSide, kSide);
    weightObliqueEdges(cad, kSide, kSide, kSide);
    // Positions start at -1, so a negative coordinate means that no such material was found.
    const bool hasExtra = posE[0] >= 0 && posE[1] >= 0;
    const bool hasMissing = posM[0] >= 0 && posM[1] >= 0;
    const int vE =
        std::max(hasExtra ? nearestSkeletonValue(cad, posE[0], posE[1]) : 0, kMinCadHalfWidth);
    const int vM =
        std::max(hasMissing ? nearestSkeletonValue(cad, posM[0], posM[1]) : 0, kMinCadHalfWidth);
    const float ratioE = halfRatio(wE, vE);
    float ratioM = halfRatio(wM, vM);

    // A missing bite that leaves the image stroke thin counts as the relative
    // loss of half-width.
    if (ratioM > kThinStrokeRatio) {
        // With a CAD half-width of 10 and a thinnest stroke of 3, the loss is 0.7 and replaces a
        // ratio of 0.5. A smaller loss leaves the ratio alone.
        const int minImg = thinnestImageStroke(planes, spurCount, posM[0], posM[1], wM);
        const float loss = 1.0f - static_cast<float>(minImg) / static_cast<float>(vM);
        if (loss > ratioM) ratioM = loss;
    }

    // Extra and missing material can lie on lines of different width, so each takes the thresholds
    // for its own CAD half-width.
    const InspectParams tM =
        withWidthEntry(limits.params, limits.widthTable.lookUp(static_cast<float>(vM)));
    const InspectParams tE =
        withWidthEntry(limits.params, limits.widthTable.lookUp(static_cast<float>(vE)));
    if (hasExtra) {
        int32_t code = 0;
        // The relative test comes first, then the absolute one, which catches flaws that are small
        // for a wide line: a width of 8 on a half-width of 20 has a ratio of only 0.2, but 20 *
        // 0.2 = 4 plane pixels.
        if (ratioE > tE[InspectParam::kZoomedExtraRatio] * widthFactor) {
            code = kFlawZoomedExtraRatio;
            *score = ratioE;
        } else if (static_cast<float>(vE) * ratioE >
                   tE[InspectParam::kZoomedExtraWidth] * widthFactor) {
            code = kFlawZoomedExtraWidth;
            *score = static_cast<float>(vE) * ratioE;
        }
        if (code != 0) {
            writeOffset(posE, offsetX, offsetY);
            return code;
        }
    }
    if (hasMissing) {
        // The cap limits only the score; the tests use the uncapped ratio. A ratio of 1.2 on a
        // half-width of 10 scores 0.99, or 9.9 as a width.
        const float capped = std::min(ratioM, kMaxMissingRatio);
        int32_t code = 0;
        if (ratioM > tM[InspectParam::kZoomedMissingRatio] * widthFactor) {
            code = kFlawZoomedMissingRatio;
            *score = capped;
        } else if (ratioM * static_cast<float>(vM) >
                   tM[InspectParam::kZoomedMissingWidth] * widthFactor) {
            code = kFlawZoomedMissingWidth;
            *score = capped * static_cast<float>(vM);
        }
        if (code != 0) {
            writeOffset(posM, offsetX, offsetY);
            return code;
        }
    }
    // The score is left untouched when there is no flaw, and the offsets are not written for a
    // pending width code.
    if (pending.code != 0) *score = pending.score;
    return pending.code;
}

}  // namespace tarvik
