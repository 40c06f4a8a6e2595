/*
 * Judges a drilled round pad by fitting circles to its hole and outer edge and measuring how far
 * the copper strays from them. The skeleton analysis supplies the hole position, and the image
 * hole's circle supplies the start of the image's outer-edge scan. The scans share run.points, so
 * what is needed from one is read before the next overwrites it. Hole fit, gap and offset are
 * decided first, then missing copper, then extra.
 */
#include "inspection/inspect/first_classifier/ring.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "imaging/fit_residuals.h"
#include "inspection/inspect/checks/skeleton_arcs.h"
#include "inspection/inspect/first_classifier/ring_fill.h"
#include "inspection/inspect/first_classifier/scans.h"
#include "inspection/inspect/windows/point_lists.h"
#include "inspection/inspect/windows/window_edits.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

constexpr int kReach = 60;
constexpr int kCadHoleRays = 20;
constexpr int kMinHolePoints = 10;
// A hole of radius 20 passes with a residual below 4.
constexpr double kHoleFit = 0.2;     // largest residual of the hole, per pixel of radius
constexpr double kRayDegrees = 7.2;  // one ray's share of the turn
constexpr int kRingPointsAbove = 25;
constexpr float kRingFit = 1.0f;
constexpr float kBeyondRing = 1.0f;  // a CAD ring point this far out meets a line
constexpr float kFailedHoleScore = 999.0f;

struct HoleRim {
    bool found = false;
    int valid = 0;
    float residual = 0.0f;
    float maxOut = 0.0f, maxIn = 0.0f;  // beyond and inside the fitted circle
    float gapAngle = 0.0f;
};

// The image hole's rim on 50 rays from the CAD hole centre.
HoleRim scanImageHole(FirstClassifierRun& run, InnerScan scan, CircleRecord& hole) {
    HoleRim rim;
    scan.polarity = 1;
    rim.found = scanInnerArea(run, run.imagePlane(), scan, hole, run.points);
    rim.valid = countValidPoints(run.points, kClassifierRays);
    rim.residual = imaging::circleFitResidual(run.points, kClassifierRays, 0);

    bool missing[kClassifierRays];
    for (int i = 0; i < kClassifierRays; ++i) {
        float d = 0.0f;
        missing[i] = !isValidPoint(run.points, i) ||
                     !truncatedDistance(run.points, i, hole.x(), hole.y(), &d);
        if (missing[i]) continue;
        if (d > hole.r())
            rim.maxOut = std::max(rim.maxOut, d - hole.r());
        else
            rim.maxIn = std::max(rim.maxIn, hole.r() - d);
    }

    // A ray between two missing rays counts as missing; marks are made in
    // ray order, so ray 49 is read at ray 0 before it may be marked itself.
    for (int i = 0; i < kClassifierRays; ++i) {
        const int before = (i + kClassifierRays - 1) % kClassifierRays;
        const int after = (i + 1) % kClassifierRays;
        if (missing[before] && missing[after]) missing[i] = true;
        // Sums all missing rays, wherever they lie, rather than the longest run. With only rays 10
        // and 12 missing, ray 11 is marked too and the gap is 3 x 7.2 = 21.6 degrees.
        if (missing[before]) rim.gapAngle = static_cast<float>(rim.gapAngle + kRayDegrees);
    }
    return rim;
}

struct RingEdge {
    bool verified = false;
    float maxOut = 0.0f, maxIn = 0.0f;
};

// The ring's outer edge: verified on the CAD window, then measured in the
// image from the image hole's centre, outside the hole.
RingEdge scanRingEdge(FirstClassifierRun& run, InnerScan scan, const CircleRecord& imageHole) {
    RingEdge edge;
    CircleRecord cadRing;
    scan.polarity = -1;
    const bool scanned = scanInnerArea(run, run.cadWindow, scan, cadRing, run.points);
    const int valid = countValidPoints(run.points, kClassifierRays);
    int removals = 0;
    // The removal count for the fit is a quarter of the valid points, rounded down: 26 points, the
    // fewest accepted, give 6.
    imaging::truncToInt(valid * 0.25, removals);
    edge.verified = scanned && valid > kRingPointsAbove &&
                    imaging::circleFitResidual(run.points, kClassifierRays, removals) < kRingFit;
    // The deviations stay 0 here because nothing was measured; the caller tells this from a good
    // edge by the verified flag and turns to the filled pads.
    if (!edge.verified) return edge;

    RaySet beyond;  // rays where the CAD ring's edge leaves its circle outward
    for (int i = 0; i < kClassifierRays; ++i) {
        float d = 0.0f;
        if (isValidPoint(run.points, i) &&
            truncatedDistance(run.points, i, cadRing.x(), cadRing.y(), &d) &&
            d > cadRing.r() + kBeyondRing)
            beyond.add(i);
    }

    int cx = 0, cy = 0, inner = 0;
    // A hole that was not found still arrives as (-1, -1, -1); runRingStage rejects it before it
    // reads the edge. A radius of 12.6 gives an inner limit of 13, just outside the hole.
    if (!imaging::truncToInt(imageHole.x(), cx) || !imaging::truncToInt(imageHole.y(), cy) ||
        !imaging::truncToInt(imageHole.r() + 1.0, inner))
        return edge;
    scan.centreX = cx;
    scan.centreY = cy;
    scan.innerRadius = inner;
    CircleRecord imageRing;
    scanInnerArea(run, run.imagePlane(), scan, imageRing, run.points);
    for (int i = 0; i < kClassifierRays; ++i) {
        float d = 0.0f;
        if (!isValidPoint(run.points, i) ||
            !truncatedDistance(run.points, i, imageRing.x(), imageRing.y(), &d))
            continue;
        if (d > imageRing.r()) {
            // Extra copper is ignored up to two rays (14.4 degrees) either side of a joining line,
            // while missing copper in the branch below counts on every valid ray.
            if (!beyond.anyNear(i)) edge.maxOut = std::max(edge.maxOut, d - imageRing.r());
        } else {
            edge.maxIn = std::max(edge.maxIn, imageRing.r() - d);
        }
    }
    return edge;
}

}  // namespace

StageOutcome runRingStage(FirstClassifierRun& run) {
    // The CAD plane already holds the skeleton, so the analysis gets the full CAD window through
    // the difference plane, whose former content is lost.
    copyWindow(run.differencePlane(), run.cadWindow);
    int junction[2] = {0, 0}, hx = 0, hy = 0;
    const int ring =
        analyseSkeletonArcs(run.stack, run.cadPlane(), run.differencePlane(), junction, &hx, &hy);
    if (ring == kNoRing) return std::nullopt;
    const RingCodes codes =
        ring == kOpenRing ? RingCodes{kFlawOpenRingExtra, kFlawOpenRingMissing,
                                      InspectParam::kOpenRingExtra, InspectParam::kOpenRingMissing}
                          : RingCodes{kFlawClosedRingExtra, kFlawClosedRingMissing,
                                      InspectParam::kClosedRingExtra,
                                      InspectParam::kClosedRingMissing};

    InnerScan scan;
    // hx and hy are window coordinates: 60 with a band of 10 becomes 50 in the inner area.
    scan.centreX = hx - run.bandX;
    scan.centreY = hy - run.bandY;
    scan.outerRadius = kReach;
    scan.threshold = 30;
    scan.halfWindow = 1;

    CircleRecord imageHole, cadHole;
    const HoleRim rim = scanImageHole(run, scan, imageHole);
    InnerScan cadHoleScan = scan;
    cadHoleScan.polarity = 1;
    cadHoleScan.rays = kCadHoleRays;
    // Only the circle is kept from this scan: its 20 rays rewrite the first 20 points, and the
    // 50-ray scan that follows resets them all.
    scanInnerArea(run, run.cadWindow, cadHoleScan, cadHole, run.points);
    const RingEdge edge = scanRingEdge(run, scan, imageHole);

    // Tested first because the later tests rely on this circle. The negated form also sends a NaN
    // residual to the failure branch.
    if (!(rim.found && rim.valid >= kMinHolePoints && rim.residual < kHoleFit * imageHole.r())) {
        run.setScore(kFailedHoleScore);
        return kFlawRingGap;
    }
    if (rim.gapAngle >= run.param(InspectParam::kRingGapDegrees)) {
        run.setScore(rim.gapAngle);
        return kFlawRingGap;
    }
    const float dx = imageHole.x() - cadHole.x(), dy = imageHole.y() - cadHole.y();
    const float offCentre = std::sqrt(dx * dx + dy * dy);
    if (offCentre >= run.param(InspectParam::kRingHoleOffset)) {
        run.setScore(offCentre);
        return kFlawRingHoleOffset;
    }

    // Copper growing into the hole, or past the ring's edge.
    const float extraLimit = run.param(codes.extraLimit);
    // Extra copper is only noted here, so that missing copper below can still take over the code
    // and score. The hole rim wins over the outer edge even when the edge deviates more.
    if (rim.maxIn > extraLimit) {
        run.pendingCode = codes.extra;
        run.setScore(rim.maxIn);
    } else if (edge.maxOut > extraLimit) {
        run.pendingCode = codes.extra;
        run.setScore(edge.maxOut);
    }
    const float missingLimit = run.param(codes.missingLimit);
    if (rim.maxOut > missingLimit) {
        run.setScore(rim.maxOut);
        return codes.missing;
    }
    if (edge.maxIn > missingLimit) {
        run.setScore(edge.maxIn);
        return codes.missing;
    }
    if (run.pendingCode != 0) return run.pendingCode;
    if (edge.verified) return std::nullopt;
    return compareFilledPads(run, imageHole, cadHole, codes);
}

}  // namespace tarvik
