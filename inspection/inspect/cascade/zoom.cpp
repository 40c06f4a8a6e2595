#include "inspection/inspect/cascade/zoom.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "imaging/box_blur.h"
#include "imaging/byte_lanes.h"
#include "imaging/crops.h"
#include "imaging/resample.h"
#include "imaging/template_match.h"
#include "inspection/inspect/cascade/cuts.h"
#include "inspection/inspect/checks/region_comparison.h"
#include "inspection/inspect/windows/geometry.h"
#include "inspection/inspect/windows/window_edits.h"
#include "inspection/inspect/work_memory.h"

namespace tarvik {

namespace {

constexpr int kN = kPlaneSide;
constexpr int kBlurRadius = 10;
constexpr int kFineStep = 5;

// Half the smallest non-zero value of the gray cut, 127 when it has none.
int grayThreshold(const uint8_t* cut) {
    // A select and a byte minimum, so that the loop vectorises.
    uint8_t smallest = 255;
    for (int i = 0; i < kWindowBytes; ++i)
        smallest = std::min(smallest, cut[i] != 0 ? cut[i] : uint8_t(255));
    return smallest / 2;
}

void makeTwoLevelAbove(uint8_t* plane, int t) {
    for (int i = 0; i < kPlaneBytes; ++i) plane[i] = plane[i] > t ? 255 : 0;
}

void buildImagePlane(const InspectContext& context, const CandidateState& candidate,
                     const CascadeState& state) {
    const InspectCall& call = context.call;
    InspectWorkMemory& memory = context.memory;
    uint8_t* cut = memory.workPlane(0);
    uint8_t* plane = memory.zoomedImagePlane();
    cutWindow(call.img, call.imgWidth, call.imgStride, call.imgHeight, cut, kWindowSide,
              candidate.imgX - kWindowCentre, candidate.imgY - kWindowCentre);
    const int t = grayThreshold(cut);
    imaging::resizeGrayBilinear(plane, kN, kN, kN, cut, kWindowSide, kWindowSide, kWindowSide);
    if (!candidate.centreMaterial)
        imaging::shiftGray(plane, kN, kN, kN, float(2 * candidate.dx), float(2 * candidate.dy), 0);
    clearWindowBorder(plane, kN, 2 * state.bandX, 2 * state.bandY);
    makeTwoLevelAbove(plane, t);
    closeDiagonalGaps(plane);
}

// Keeps in the image plane only the pieces that match the CAD plane.
void keepMatchingPieces(const InspectContext& context, const CascadeState& state) {
    InspectWorkMemory& memory = context.memory;
    std::memcpy(memory.workPlane(0), memory.zoomedImagePlane(), kPlaneBytes);
    bool cadPieceEmpty = false, noMatch = false;
    compareRegions(memory.fillScratch(), nullptr, memory.zoomedCadPlane(), memory.workPlane(0),
                   memory.zoomedImagePlane(), kN, kN, kN, 2 * state.bandX, 2 * state.bandY,
                   &cadPieceEmpty, &noMatch, nullptr);
}

// Moves one plane onto the other by the best of the nine offsets within one
// pixel, scored on blurred copies.
void alignFinely(const InspectContext& context, const CandidateState& candidate,
                 const CascadeState& state) {
    InspectWorkMemory& memory = context.memory;
    uint8_t* cad = memory.workPlane(0);
    uint8_t* image = memory.workPlane(1);
    std::memcpy(cad, memory.zoomedCadPlane(), kPlaneBytes);
    std::memcpy(image, memory.zoomedImagePlane(), kPlaneBytes);
    imaging::boxBlurGray(cad, kN, kN, kN, kBlurRadius);
    imaging::boxBlurGray(image, kN, kN, kN, kBlurRadius);

    float best = 0.0f;
    int fx = 0, fy = 0;
    for (int centreX = kPlaneCentre + 1; centreX >= kPlaneCentre - 1; --centreX)
        for (int centreY = kPlaneCentre + 1; centreY >= kPlaneCentre - 1; --centreY) {
            const float s = imaging::matchTemplateScore(image, kN, kN, kN, cad, kN, kN, kN,
                                                        centreX, centreY, kFineStep, cad, true,
                                                        true);
            if (s > best) {
                best = s;
                fx = kPlaneCentre - centreX;
                fy = kPlaneCentre - centreY;
            }
        }
    if (fx == 0 && fy == 0) return;
    if (candidate.centreMaterial)
        imaging::shiftGray(memory.zoomedCadPlane(), kN, kN, kN, float(-fx), float(-fy), 0);
    else
        imaging::shiftGray(memory.zoomedImagePlane(), kN, kN, kN, float(fx), float(fy), 0);
    const int bandX = 2 * state.bandX + std::abs(fx), bandY = 2 * state.bandY + std::abs(fy);
    clearWindowBorder(memory.zoomedCadPlane(), kN, bandX, bandY);
    clearWindowBorder(memory.zoomedImagePlane(), kN, bandX, bandY);
}

}  // namespace

namespace {

// Whether any x of x0..x0 + 15 has row[x] set, row[x + 1] clear and, above
// or below, x clear and x + 1 set: the pixels closeDiagonalGaps may fill.
bool anyGapIn16(const uint8_t* above, const uint8_t* row, const uint8_t* below, int x0) {
    using imaging::bytesZero16;
    const __m128i edge = _mm_andnot_si128(bytesZero16(row + x0), bytesZero16(row + x0 + 1));
    const __m128i upper = _mm_andnot_si128(bytesZero16(above + x0 + 1), bytesZero16(above + x0));
    const __m128i lower = _mm_andnot_si128(bytesZero16(below + x0 + 1), bytesZero16(below + x0));
    return imaging::byteBits16(_mm_and_si128(edge, _mm_or_si128(upper, lower))) != 0;
}

}  // namespace

void closeDiagonalGaps(uint8_t* plane) {
    for (int y = 1; y < kN - 1; ++y) {
        uint8_t* row = plane + y * kN;
        const uint8_t* above = row - kN;
        const uint8_t* below = row + kN;
        // A fill at x sets x + 1, which may let x + 1 fill in turn; so the
        // pixels go one by one, but a stretch of 16 with nothing to fill on
        // the row as it stands then is passed over: no fill can start in it.
        for (int x = 1; x < kN - 1;) {
            if (x + 17 <= kN && !anyGapIn16(above, row, below, x)) {
                x += 16;
                continue;
            }
            const int end = std::min(x + 16, kN - 1);
            for (; x < end; ++x) {
                if (row[x] == 0 || row[x + 1] != 0) continue;
                const bool upper = above[x] == 0 && above[x + 1] != 0;
                const bool lower = below[x] == 0 && below[x + 1] != 0;
                if (upper || lower) row[x + 1] = 255;
            }
        }
    }
}

void buildZoomedCadPlane(const InspectContext& context, const CascadeState& state) {
    InspectWorkMemory& memory = context.memory;
    imaging::zoomGrayPow2(memory.zoomedCadPlane(), kN, kN, kN, memory.cadWindow(), kWindowSide,
                          kWindowSide, kWindowSide, 1);
    clearWindowBorder(memory.zoomedCadPlane(), kN, 2 * state.bandX, 2 * state.bandY);
}

void finishZoomedPlanes(const InspectContext& context, const CandidateState& candidate,
                        const CascadeState& state) {
    buildImagePlane(context, candidate, state);
    keepMatchingPieces(context, state);
    alignFinely(context, candidate, state);
}

void LazyZoomedPlanes::ready() {
    if (ready_) return;
    finishZoomedPlanes(context_, candidate_, state_);
    ready_ = true;
}

}  // namespace tarvik
