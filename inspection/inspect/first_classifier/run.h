// The state one call of the first classifier shares between its stages: the
// call's arguments, the four work planes, the caliper points every scan
// reuses, and what the difference-map stage hands on to the last three.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "inspection/inspect/windows/geometry.h"
#include "inspection/records.h"

namespace tarvik {

// A stage either ends the call with a code or passes it on (no value).
using StageOutcome = std::optional<int32_t>;

// Rays of the classifier's circle scans.
inline constexpr int kClassifierRays = 50;

// Pairs of int16 in the seed-fill scratch: room for the fills, peels and
// region walks that the called operations run on 120x120 planes.
inline constexpr size_t kClassifierStackInt16 = 43200;

// Extra material (set in the difference map, empty in the CAD) at the
// corners and on the four bounding lines of the inner area.
struct InnerBorderFlags {
    bool topLeft = false, topRight = false, bottomLeft = false, bottomRight = false;
    bool top = false, bottom = false, left = false, right = false;
};

struct FirstClassifierRun {
    // The call.
    uint8_t* work = nullptr;
    uint8_t* cadWindow = nullptr;
    uint8_t* imageWindow = nullptr;
    const uint8_t* cadZoom = nullptr;
    const uint8_t* imageZoom = nullptr;
    const std::function<void()>* readyZoom = nullptr;  // makes the two planes; may be empty
    int featureClass = 0;
    const InspectParams* params = nullptr;
    int bandX = 0, bandY = 0;  // widened by 10 each when the centre stage finds a break
    float* score = nullptr;
    bool nearPadBackground = false;
    int* offsetX = nullptr;
    int* offsetY = nullptr;
    int16_t* stack = nullptr;       // kClassifierStackInt16 entries
    int32_t* edgePoints = nullptr;  // one (x, y) pair per window pixel

    // Caliper points of the latest scan, (x, y) per ray.
    float points[2 * kClassifierRays] = {};

    // A code returned once its stage ends without a stronger one.
    int32_t pendingCode = 0;
    // An enclosed void's size, set for lines by the hole stage.
    float voidMarker = 0.0f;
    bool hasVoid() const { return voidMarker > 0.001f; }

    // Handed on by the hole stage.
    int sx = 0, sy = 0;  // CAD skeleton point nearest the centre, clamped to 3..116
    int wCad = 0;        // CAD width there
    bool cadLineEnd = false;
    bool horizontal = false, vertical = false;  // the CAD skeleton crosses (sx, sy) so
    float angle = 0.0f;  // direction of (sx, sy) from the centre when neither flag is set
    InnerBorderFlags border;

    float param(InspectParam k) const { return (*params)[k]; }

    // Before the first read of cadZoom or imageZoom.
    void readyZoomedPlanes() const {
        if (readyZoom != nullptr && *readyZoom) (*readyZoom)();
    }

    uint8_t* imagePlane() const { return work; }
    uint8_t* cadPlane() const { return work + kWindowBytes; }
    uint8_t* differencePlane() const { return work + 2 * kWindowBytes; }
    uint8_t* edgePlane() const { return work + 3 * kWindowBytes; }

    // The score and the offset from the window centre of a code.
    void setScore(float s) const { *score = s; }
    void setOffset(int x, int y) const {
        *offsetX = x - kWindowCentre;
        *offsetY = y - kWindowCentre;
    }
};

// Turns a two-level 120x120 plane into its half-width skeleton: thinned, then
// oblique strokes given their perpendicular half-widths.
void makeHalfWidthSkeleton(uint8_t* plane);

}  // namespace tarvik
