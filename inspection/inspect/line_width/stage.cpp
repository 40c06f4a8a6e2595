/*
 * Decides whether a candidate sits on a line of even width and, if so, has that line measured and
 * judged. The image skeleton gives the starting point, the thinned CAD copy gives the matching CAD
 * point, and the two points with a direction go to measureLineWidths. judgeLineWidths then gives
 * the verdict, and a reported flaw is written into the candidate. An uneven skeleton, or an
 * oblique line without a usable angle, ends the stage with no decision.
 */
#include "inspection/inspect/line_width/stage.h"

#include <algorithm>

#include "base/numeric.h"
#include "imaging/thinning.h"
#include "inspection/inspect/line_width/angle.h"
#include "inspection/inspect/windows/geometry.h"
#include "inspection/inspect/windows/skeleton_tools.h"

namespace tarvik {

namespace {

constexpr int kCentreFirst = 30, kCentreLast = 89;
// The bands reach 3 pixels to either side of the skeleton point.
constexpr int kPointFirst = 3, kPointLast = 116;

// Whether the half-widths of the skeleton in the central square agree to
// within a tenth of the smallest (at least 1), and it has any pixel there.
bool isUniformAtCentre(const uint8_t* skeleton) {
    // 256 lies above any pixel value, so an empty square leaves largest below smallest and fails
    // the test at the end.
    int smallest = 256, largest = 0;
    for (int y = kCentreFirst; y <= kCentreLast; ++y) {
        const uint8_t* row = skeleton + imaging::pixelOffset(0, y, kWindowSide);
        for (int x = kCentreFirst; x <= kCentreLast; ++x) {
            const int v = row[x];
            if (v != 0 && v < smallest) smallest = v;
            if (v > largest) largest = v;
        }
    }
    // Half-widths from 23 to 25 pass, as 23 / 10 allows 2; below 20 the tolerance is 1.
    const int tolerance = std::max(smallest / 10, 1);
    return largest >= smallest && largest - smallest <= tolerance;
}

}  // namespace

LineWidthVerdict runLineWidthStage(const InspectContext& context, const LineWidthPlanes& planes,
                                   CandidateState& candidate) {
    const InspectWorkMemory& memory = context.memory;
    const InspectSettings& settings = context.settings;
    const uint8_t* imageSkeleton = planes.imageSkeleton;
    uint8_t* cadSkeleton = planes.cadCopy;

    if (!isUniformAtCentre(imageSkeleton)) return LineWidthVerdict{};

    MeasuredLine line;
    nearestHalfWidth(imageSkeleton, kWindowSide, kWindowCentre, kWindowCentre, &line.imageX,
                     &line.imageY);
    // Thins the caller's cadCopy plane in place; from here on it holds the skeleton, not the CAD
    // copy.
    imaging::thinBinaryGray8(cadSkeleton, kWindowSide, kWindowSide, kWindowSide);
    // Starts from the image point, not the window centre, so that both points belong to the same
    // stretch of line.
    nearestHalfWidth(cadSkeleton, kWindowSide, line.imageX, line.imageY, &line.cadX, &line.cadY);

    // Widths are harder to hold where the CAD line bends.
    float factor = 1.0f;
    // A tolerance of 20 percent raises the factor to 1.2, and both relative width limits with it.
    if (isSkeletonBentNear(cadSkeleton, kWindowSide, line.cadX, line.cadY))
        factor = 1.0f + settings.widthFactorFraction;

    // Keeps the reads of lineDirectionAt, 3 pixels around the point, inside the window. Done after
    // the CAD search, which uses the point as found.
    line.imageX = std::clamp(line.imageX, kPointFirst, kPointLast);
    line.imageY = std::clamp(line.imageY, kPointFirst, kPointLast);
    line.direction = lineDirectionAt(imageSkeleton, line.imageX, line.imageY);
    // The direction comes from the image skeleton but the angle from the CAD skeleton. The angle
    // is computed for oblique lines only; the others keep 0, which their bands do not use.
    if (line.direction == LineDirection::kOblique &&
        !lineAngleAt(cadSkeleton, line.cadX, line.cadY, &line.angleDeg))
        return LineWidthVerdict{};

    const InspectCall& call = context.call;
    const CadWindowPlacement placement{call.cad,
                                       call.cadWidth,
                                       call.cadStride,
                                       call.cadHeight,
                                       candidate.cadX - kWindowCentre + candidate.ox(),
                                       candidate.cadY - kWindowCentre + candidate.oy()};
    // Edges are searched in the full windows held in the work memory, not in the skeletons, which
    // only supplied points and direction.
    const LineWidthMeasurements measurements =
        measureLineWidths(memory.cadWindow(), memory.imageWindow(), line, placement);
    const LineWidthVerdict verdict = judgeLineWidths(measurements, factor, settings.params,
                                                     settings.limits, settings.widthTable);
    // Other verdicts leave the candidate's score and report offsets as they were.
    if (verdict.kind == LineWidthVerdict::Kind::kReport) {
        candidate.score = verdict.score;
        candidate.reportDx = 0;
        candidate.reportDy = 0;
    }
    return verdict;
}

}  // namespace tarvik
