#include "inspection/inspect/cascade/regions.h"

#include <algorithm>
#include <cstdlib>

#include "inspection/inspect/cascade/cuts.h"
#include "inspection/inspect/checks/region_comparison.h"
#include "inspection/inspect/windows/cad_lookups.h"
#include "inspection/inspect/windows/skeleton_tools.h"
#include "inspection/inspect/windows/window_edits.h"
#include "inspection/inspect/windows/window_tests.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

constexpr int kWidthGuardLimit = 50;  // twice the largest half-width a line keeps its class with
constexpr int kRetryWidening = 10;
constexpr int kRingsAfterComparison = 10;
constexpr int kRecentreReach = 30;
constexpr float kDifferenceScoreFloor = 50.0f;

// The windows of the comparison, once the CAD piece is chosen: 120x120
// scratch windows that take the place of the centre piece's.
struct ComparisonPlanes {
    uint8_t* allCad;     // S0: every CAD piece
    uint8_t* imageMask;  // S1: the image made two-level
    uint8_t* image;      // S2: the image, masked in place to the pieces that match
    uint8_t* cadPiece;   // S3: the CAD piece compared
};

ComparisonPlanes comparisonPlanes(InspectWorkMemory& memory) {
    return {memory.scratchWindow(0), memory.scratchWindow(1), memory.scratchWindow(2),
            memory.scratchWindow(3)};
}

// The CAD piece the centre piece's skeleton overlaps most, with the centre
// piece's CAD copy as the label plane: the CAD window keeps only that piece,
// and the comparison's windows get all CAD pieces (the CAD window as it was,
// held in the CAD piece's window meanwhile), that piece and the image window.
ComparisonPlanes chooseCadPiece(const InspectContext& context, const CentrePiece& piece,
                                const CascadeState& state) {
    InspectWorkMemory& memory = context.memory;
    const ComparisonPlanes planes = comparisonPlanes(memory);
    copyWindow(planes.cadPiece, memory.cadWindow());
    compareRegionsPrep(memory.fillScratch(), piece.skeleton, piece.cadForLabels,
                       memory.cadWindow(), state.bandX, state.bandY);
    copyWindow(planes.allCad, planes.cadPiece);
    copyWindow(planes.cadPiece, memory.cadWindow());
    copyWindow(planes.image, memory.imageWindow());
    return planes;
}

struct Comparison {
    int m = 0;
    bool cadPieceEmpty = false;
};

// One comparison of the CAD piece with the image (masked in place), against
// all CAD pieces.
Comparison compareOnce(const InspectContext& context, const ComparisonPlanes& planes,
                       CascadeState& state) {
    copyWindow(planes.imageMask, planes.image);
    makeTwoLevel(planes.imageMask);
    std::fill(std::begin(state.seeds), std::end(state.seeds), -1);
    Comparison c;
    bool noMatch = false;
    c.m = compareRegions(context.memory.fillScratch(), planes.allCad, planes.cadPiece,
                         planes.imageMask, planes.image, kWindowSide, kWindowSide, kWindowSide,
                         state.bandX, state.bandY, &c.cadPieceEmpty, &noMatch, state.seeds);
    return c;
}

// Whether the first CAD code met around the aligned CAD point is pad
// background (151).
bool firstCodeAroundIsPadBackground(const InspectContext& context, const CandidateState& candidate,
                                    int rings) {
    const InspectCall& call = context.call;
    return nearestCodeIsPadBackground(call.cad, call.cadWidth, call.cadStride, call.cadHeight,
                                      candidate.cadX + candidate.ox(),
                                      candidate.cadY + candidate.oy(), rings);
}

// The missing code of the full class when nothing in the image matches the
// CAD piece, with its score; 0 for the classes without one.
int32_t missingPieceCode(int fullClass, const InspectParams& p, float* score) {
    switch (fullClass) {
        case kClassLine:
            *score = p[InspectParam::kZoomedMissingWidth];
            return kFlawZoomedMissingWidth;
        case kClassOther: *score = p[InspectParam::kOtherMissing]; return kFlawOtherMissing;
        case kClassRectangularPad:
            *score = p[InspectParam::kRectPadMissing];
            return kFlawRectPadMissing;
        case kClassCircularPad:
            *score = p[InspectParam::kRoundPadMissing];
            return kFlawRoundPadMissing;
        default: return 0;
    }
}

// The score of a difference too large to measure: 50, or the threshold when
// that is larger.
float atLeastFloor(float threshold) {
    return kDifferenceScoreFloor > threshold ? kDifferenceScoreFloor : threshold;
}

}  // namespace

void applyWidthGuard(const CentrePiece& piece, CandidateState& candidate) {
    uint8_t* skeleton = piece.skeleton;
    weightObliqueEdges(skeleton, kWindowSide, kWindowSide, kWindowSide);
    if (candidate.featureClass != kClassLine) return;
    int px = 0, py = 0;
    const float v = nearestHalfWidth(skeleton, kWindowSide, kWindowCentre, kWindowCentre, &px, &py);
    if (v > 0.0f && 2 * maxValueNear(skeleton, px, py) > kWidthGuardLimit)
        candidate.featureClass = kClassOther;
}

StepVerdict compareCandidateRegions(const InspectContext& context, const CentrePiece& piece,
                                    CandidateState& candidate, CascadeState& state) {
    InspectWorkMemory& memory = context.memory;
    const InspectCall& call = context.call;
    const InspectParams& p = context.settings.params;
    const float lineThreshold = p[InspectParam::kLineRegionDifference];
    const float otherThreshold = p[InspectParam::kRegionDifference];
    const ComparisonPlanes planes = chooseCadPiece(context, piece, state);

    bool retried = false;
    Comparison c;
    for (;;) {
        c = compareOnce(context, planes, state);
        if (retried) {
            state.bandX -= kRetryWidening;
            state.bandY -= kRetryWidening;
        }
        if (c.m != 0 || !c.cadPieceEmpty) break;
        // An empty piece and nothing measured: split, or look once more
        // with the bands widened.
        if (retried) {
            candidate.score = 0.0f;
            return CascadeOutcome::report(kFlawSplit);
        }
        retried = true;
        copyWindow(planes.cadPiece, memory.cadWindow());
        copyWindow(planes.image, memory.imageWindow());
        state.bandX += kRetryWidening;
        state.bandY += kRetryWidening;
        clearWindowBorder(planes.cadPiece, kWindowSide, state.bandX, state.bandY);
        clearWindowBorder(planes.image, kWindowSide, state.bandX, state.bandY);
    }

    const int fullClass = cadClassAt(call.cad, call.cadWidth, call.cadStride, call.cadHeight,
                                     candidate.cadX, candidate.cadY, false);
    const float m = float(c.m);
    const bool line = fullClass == kClassLine;
    int32_t held = 0;
    float heldScore = 0.0f;
    if (m > 0.0f) {
        if (line) {
            if (m > lineThreshold) {
                held = kFlawLineRegionDifference;
                heldScore = m;
            } else {
                state.low = true;
            }
        } else if (m > otherThreshold) {
            if (firstCodeAroundIsPadBackground(context, candidate, kRingsAfterComparison))
                return CascadeOutcome::noReport();
            held = kFlawRegionDifference;
            heldScore = m;
        } else {
            state.low = true;
        }
    }
    if (c.m >= kRegionsExtraMark) {
        if (line) {
            candidate.score = atLeastFloor(lineThreshold);
            return CascadeOutcome::report(kFlawLineRegionDifference);
        }
        if (firstCodeAroundIsPadBackground(context, candidate, kRingsAfterComparison))
            return CascadeOutcome::noReport();
        candidate.score = atLeastFloor(otherThreshold);
        return CascadeOutcome::report(kFlawRegionDifference);
    }
    if (c.m == kRegionsMissingMark) {
        float score = 0.0f;
        const int32_t code = missingPieceCode(fullClass, p, &score);
        if (code != 0) {
            candidate.score = score;
            return CascadeOutcome::report(code);
        }
    }
    if (held != 0) {
        candidate.score = heldScore;
        return CascadeOutcome::report(held);
    }
    copyWindow(memory.imageWindow(), planes.image);
    return std::nullopt;
}

StepVerdict recentreOnNearestDifference(CandidateState& candidate, const CascadeState& state,
                                        const uint8_t* imageWindow) {
    if (!state.low || candidate.recentred) return std::nullopt;
    int64_t best = int64_t(1) << 31;
    int foundX = -1, foundY = -1;
    for (int y = 0; y < kWindowSide; ++y)
        for (int x = 0; x < kWindowSide; ++x) {
            if (imageWindow[y * kWindowSide + x] == 0) continue;
            const int64_t ddx = x - kWindowCentre, ddy = y - kWindowCentre;
            const int64_t d = ddx * ddx + ddy * ddy;
            if (d < best) {
                best = d;
                foundX = x;
                foundY = y;
            }
        }
    if (foundX < 0) return std::nullopt;
    const int ex = kWindowCentre - foundX, ey = kWindowCentre - foundY;
    if ((ex == 0 && ey == 0) || std::abs(ex) >= kRecentreReach || std::abs(ey) >= kRecentreReach)
        return std::nullopt;
    candidate.imgX -= ex;
    candidate.imgY -= ey;
    candidate.cadX -= ex;
    candidate.cadY -= ey;
    candidate.recentred = true;
    return CascadeOutcome::recentre();
}

}  // namespace tarvik
