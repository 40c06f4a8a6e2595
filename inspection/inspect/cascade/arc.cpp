#include "inspection/inspect/cascade/arc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/numeric.h"
#include "imaging/edge_point.h"
#include "imaging/finders.h"
#include "inspection/inspect/cascade/cuts.h"
#include "inspection/inspect/checks/arc_windows.h"
#include "inspection/inspect/windows/point_lists.h"
#include "inspection/inspect/work_memory.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

constexpr float kArcTolerance = 0.5f;
constexpr float kCloseEnough = 1.5f;  // first look's deviation that earns the wider looks
constexpr int kWideSide = kWideWindowSide;
constexpr int kWideHalf = kWideWindowCentre;
// Where the 120 window's origin lies in the 228 window: both are centred on
// the candidate.
constexpr float kWindowInWide = float(kWideHalf - kWindowCentre);  // 54
constexpr int kWindowSpan = 90;
constexpr int kWideSpan = 120;
constexpr int kArcHalf = kArcPlaneCentre;
constexpr int kArcRays = 50;
constexpr float kSettled = 2.0f;  // a pass moving centre and radius less than this is final
constexpr int kLongRun = 25;

float clampToArcPlane(float v) {
    if (v < 0.0f) return 0.0f;
    if (v >= float(kArcPlaneSide)) return float(kArcPlaneSide - 1);
    return v;
}

// Two circle passes around (200, 200) with the given radius on the arc plane;
// the points of the last pass go to `points`, its circle to `circle`.
void refineArcCircle(const uint8_t* arcPlane, float radius, float circle[3],
                     imaging::EdgePoint* points) {
    std::fill(points, points + kArcRays, imaging::kMissingEdgePoint);
    float start[3] = {float(kArcHalf), float(kArcHalf), radius};  // where the pass begins
    float before[3] = {start[0], start[1], start[2]};             // what it is compared with
    for (int pass = 0; pass < 2; ++pass) {
        std::copy(start, start + 3, circle);
        int x = 0, y = 0, outer = 0, inner = 0;
        // A circle that cannot be placed is left as set, like a failed search.
        if (imaging::truncToInt(circle[0], x) && imaging::truncToInt(circle[1], y) &&
            imaging::truncToInt(circle[2] + 15.0f, outer) &&
            imaging::truncToInt(circle[2] * 0.5f, inner))
            imaging::findCircle(arcPlane, kArcPlaneSide, kArcPlaneSide, kArcPlaneSide, x, y, outer,
                                inner, 0.0f, 359.0f, true, 1, 20, kArcRays, 3, 1, circle, points,
                                0, 0);
        if (std::fabs(circle[0] - before[0]) < kSettled &&
            std::fabs(circle[1] - before[1]) < kSettled &&
            std::fabs(circle[2] - before[2]) < kSettled)
            return;
        std::copy(circle, circle + 3, before);
        circle[0] = clampToArcPlane(circle[0]);
        circle[1] = clampToArcPlane(circle[1]);
        std::copy(circle, circle + 3, start);
    }
}

// Whether the longest run of found points lies on the circle: at least 25
// points, with a mean deviation within 1.0, 1.2 from 35 points, 1.5 from 45.
bool longRunOnCircle(const float circle[3], imaging::EdgePoint* points) {
    float* list = reinterpret_cast<float*>(points);
    int start = 0;
    const int run = longestValidRun(list, kArcRays, &start);
    const float tolerance = run >= 45 ? 1.5f : run >= 35 ? 1.2f : 1.0f;
    return run >= kLongRun && tolerance >= meanCircleDeviation(circle, list + 2 * start, run);
}

}  // namespace

void runArcCheck(const InspectContext& context, CandidateState& candidate) {
    if (candidate.featureClass != kClassLine || !candidate.hasBranchedLine) return;
    const InspectCall& call = context.call;
    InspectWorkMemory& memory = context.memory;

    float deviation = kNoArcDeviation;
    float circle[3] = {0.0f, 0.0f, 0.0f};
    if (matchArcWindows(memory.scratchPlane(), memory.cadWindow(), memory.imageWindow(),
                        kWindowSide, kWindowSpan, kArcTolerance, &deviation, circle)) {
        candidate.featureClass = kClassOther;
        return;
    }
    if (!(deviation < kCloseEnough)) return;

    // The 228 windows' corners, in CAD and test-image pixels.
    const int64_t wideCadX = int64_t{candidate.cadX} - kWideHalf;
    const int64_t wideCadY = int64_t{candidate.cadY} - kWideHalf;
    uint8_t* wideCad = memory.zoomedCadPlane();
    uint8_t* wideImage = memory.zoomedImagePlane();
    cutWindow(call.cad, call.cadWidth, call.cadStride, call.cadHeight, wideCad, kWideSide,
              wideCadX, wideCadY);
    cutWindow(call.img, call.imgWidth, call.imgStride, call.imgHeight, wideImage, kWideSide,
              int64_t{candidate.imgX} - kWideHalf, int64_t{candidate.imgY} - kWideHalf);
    if (matchArcWindows(memory.scratchPlane(), wideCad, wideImage, kWideSide, kWideSpan,
                        kArcTolerance, &deviation, circle)) {
        candidate.featureClass = kClassOther;
        return;
    }
    // A 228 look that fitted no arc leaves the circle of the 120 look, which
    // is in the 120 window's frame.
    if (!(deviation < kNoArcDeviation)) {
        circle[0] += kWindowInWide;
        circle[1] += kWindowInWide;
    }

    // The arc plane is centred on the circle, in CAD pixels.
    int centreX = 0, centreY = 0;
    if (!imaging::truncToInt(float(wideCadX) + circle[0], centreX) ||
        !imaging::truncToInt(float(wideCadY) + circle[1], centreY))
        return;
    cutWindow(call.cad, call.cadWidth, call.cadStride, call.cadHeight, memory.arcPlane(),
              kArcPlaneSide, int64_t{centreX} - kArcHalf, int64_t{centreY} - kArcHalf);

    imaging::EdgePoint points[kArcRays];
    float refined[3];
    refineArcCircle(memory.arcPlane(), circle[2], refined, points);
    if (longRunOnCircle(refined, points)) candidate.featureClass = kClassOther;
}

}  // namespace tarvik
