#include "inspection/inspect/first_classifier/round_pad.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/numeric.h"
#include "imaging/fit_residuals.h"
#include "inspection/inspect/checks/round_pad_check.h"
#include "inspection/inspect/first_classifier/scans.h"
#include "inspection/inspect/windows/point_lists.h"
#include "inspection/inspect/windows/window_edits.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

constexpr int kSmallestStart = 99999;
constexpr int kPadWiderBy = 3;  // the pad's half-width beyond its lines'
constexpr double kCadReach = 1.2;
constexpr float kOutlineFit = 1.0f;
constexpr float kOffCircle = 2.0f;  // a CAD ray this far off its circle meets a line
constexpr float kAgreement = 2.0f;  // outward and inward points this close see one edge

struct SkeletonRange {
    int largest = 0, mx = 0, my = 0;
    int smallest = kSmallestStart;
};

// The largest value (first in row-major order) and the smallest non-zero.
SkeletonRange rangeOf(const uint8_t* skeleton) {
    SkeletonRange s;
    for (int y = 0; y < kWindowSide; ++y) {
        for (int x = 0; x < kWindowSide; ++x) {
            const int v = skeleton[y * kWindowSide + x];
            if (v > s.largest) {
                s.largest = v;
                s.mx = x;
                s.my = y;
            }
            if (v != 0 && v < s.smallest) s.smallest = v;
        }
    }
    return s;
}

struct PadCircles {
    int cadCentre[2] = {0, 0};
    int imageCentre[2] = {INT_MIN, INT_MIN};
    float cadRadius = 0.0f, imageRadius = 0.0f;
};

// Whether the CAD pad's circle is established; the image centre falls back
// to the CAD centre when the image circle is not found, so that the image
// scans below still have a start.
bool measurePad(FirstClassifierRun& run, const SkeletonRange& range, PadCircles& pad) {
    if (!checkRoundPad(run.differencePlane(), run.imagePlane(), range.largest, pad.cadCentre,
                       pad.imageCentre, &pad.cadRadius, &pad.imageRadius, run.points, range.mx,
                       range.my))
        return false;
    if (pad.imageCentre[0] == INT_MIN) {
        pad.imageCentre[0] = pad.cadCentre[0];
        pad.imageCentre[1] = pad.cadCentre[1];
    }
    return true;
}

int radiusTimes(float radius, double factor) {
    int r = 0;
    imaging::truncToInt(radius * factor, r);
    return r;
}

}  // namespace

StageOutcome runRoundPadStage(FirstClassifierRun& run) {
    copyWindow(run.imagePlane(), run.imageWindow);
    copyWindow(run.cadPlane(), run.cadWindow);
    copyWindow(run.differencePlane(), run.cadPlane());
    makeHalfWidthSkeleton(run.cadPlane());
    const SkeletonRange range = rangeOf(run.cadPlane());

    PadCircles pad;
    if (run.featureClass != kClassCircularPad || range.largest <= range.smallest + kPadWiderBy ||
        !measurePad(run, range, pad))
        return std::nullopt;

    const float d = pad.imageRadius - pad.cadRadius;
    const float relative = std::fabs(d) / pad.cadRadius;
    if (relative > run.param(InspectParam::kRoundPadRadiusRatio)) {
        run.setScore(relative);
        return kFlawRoundPadRadiusRelative;
    }
    if (std::fabs(d) > run.param(InspectParam::kRoundPadRadiusPixels)) {
        run.setScore(d);
        return kFlawRoundPadRadiusAbsolute;
    }

    // One record for all three scans: the reference circle is the last fit.
    CircleRecord circle;
    InnerScan cadScan;
    cadScan.centreX = pad.cadCentre[0] - run.bandX;
    cadScan.centreY = pad.cadCentre[1] - run.bandY;
    cadScan.outerRadius = radiusTimes(pad.cadRadius, kCadReach);
    cadScan.polarity = -1;
    cadScan.threshold = 30;
    cadScan.halfWindow = 1;
    scanInnerArea(run, run.cadWindow, cadScan, circle, run.points);
    int removals = 0;
    imaging::truncToInt(countValidPoints(run.points, kClassifierRays) * 0.25, removals);
    const float residual = imaging::circleFitResidual(run.points, kClassifierRays, removals);
    // The image scans only move the reference circle; without a CAD outline
    // nothing reads it.
    if (!(residual < kOutlineFit)) return 0;

    RaySet joins;  // rays where the CAD outline leaves its circle (a line joins)
    for (int i = 0; i < kClassifierRays; ++i) {
        float dist = 0.0f;
        if (!isValidPoint(run.points, i) ||
            !truncatedDistance(run.points, i, circle.x(), circle.y(), &dist) ||
            std::fabs(dist - circle.r()) > kOffCircle)
            joins.add(i);
    }

    InnerScan imageScan;
    imageScan.centreX = pad.imageCentre[0] - run.bandX;
    imageScan.centreY = pad.imageCentre[1] - run.bandY;
    imageScan.outerRadius = radiusTimes(std::max(pad.imageRadius, pad.cadRadius), kCadReach);
    imageScan.threshold = 200;
    imageScan.halfWindow = 3;
    imageScan.polarity = -1;
    float outwardPoints[2 * kClassifierRays];
    scanInnerArea(run, run.imagePlane(), imageScan, circle, outwardPoints);
    imageScan.outward = false;
    imageScan.polarity = 1;
    scanInnerArea(run, run.imagePlane(), imageScan, circle, run.points);  // inward points

    const float cx = circle.x(), cy = circle.y(), r = circle.r();
    float maxOut = 0.0f, maxIn = 0.0f;
    for (int i = 0; i < kClassifierRays; ++i) {
        float dOut = 0.0f;
        if (joins.anyNear(i) || !isValidPoint(outwardPoints, i) ||
            !truncatedDistance(outwardPoints, i, cx, cy, &dOut))
            continue;
        if (dOut > r) {
            maxOut = std::max(maxOut, dOut - r);
            continue;
        }
        float dIn = 0.0f;
        if (r - dOut > maxIn && truncatedDistance(run.points, i, cx, cy, &dIn) &&
            std::fabs(dOut - dIn) < kAgreement)
            maxIn = r - dOut;
    }

    if (maxOut >= run.param(InspectParam::kRoundPadExtra)) {
        run.setScore(maxOut);
        return kFlawRoundPadExtra;
    }
    if (maxIn >= run.param(InspectParam::kRoundPadMissing)) {
        run.setScore(maxIn);
        return kFlawRoundPadMissing;
    }
    return 0;
}

}  // namespace tarvik
