#include "inspection/inspect/driver.h"

#include "base/guarded_call.h"
#include "base/numeric.h"
#include "inspection/cad_correction/correctable_cad.h"
#include "inspection/cad_correction/line_correction.h"
#include "inspection/cad_correction/pad_correction.h"
#include "inspection/inspect/candidate_windows.h"
#include "inspection/inspect/checks/drilled_hole_check.h"
#include "inspection/inspect/report_list.h"
#include "inspection/inspect/suppression.h"
#include "inspection/records.h"
#include "tarvik.h"

namespace tarvik {

namespace {

// Candidate points beyond this are treated as unrepresentable, so that the
// windows and look-ups around them never overflow an int.
constexpr int kLargestCoordinate = 1 << 30;

bool isUsableInspectCall(const InspectCall& call) {
    return imaging::isUsableImage(call.cad, call.cadWidth, call.cadStride, call.cadHeight) &&
           imaging::isUsableImage(call.img, call.imgWidth, call.imgStride, call.imgHeight) &&
           (call.candidates != nullptr || call.candidateCount <= 0) &&
           (call.reports != nullptr || call.reportCapacity < 7);
}

// Every later step, and the host, sees the corrected codes. A CAD too large
// for the corrections' fills is inspected as it is, and a correction that
// cannot have its scratch memory leaves the CAD as far as it got.
void correctCadInPlace(const InspectCall& call) {
    if (!fitsCorrectionFills(call.cadWidth, call.cadHeight)) return;
    imaging::guardedCall([&] {
        tarvik::correctInvalidLines(call.cad, call.cadWidth, call.cadStride, call.cadHeight);
    });
    imaging::guardedCall([&] {
        tarvik::correctPadAreas(call.cad, call.cadWidth, call.cadStride, call.cadHeight);
    });
}

// A coordinate + 0.5, truncated toward zero (exact in double).
bool wholePixel(float v, int32_t& out) {
    int p = 0;
    if (!imaging::truncToInt(static_cast<double>(v) + 0.5, p)) return false;
    if (p < -kLargestCoordinate || p > kLargestCoordinate) return false;
    out = p;
    return true;
}

bool wholePixelPoints(const CandidatePair& pair, CandidateState& candidate) {
    return wholePixel(pair.cadX, candidate.cadX) && wholePixel(pair.cadY, candidate.cadY) &&
           wholePixel(pair.imgX, candidate.imgX) && wholePixel(pair.imgY, candidate.imgY);
}

// Image points too near the test image's edge are not inspected; the CAD
// point is not tested.
bool insideInspectedArea(const CandidateState& c, const InspectCall& call) {
    return c.imgX >= 47 && c.imgY >= 47 && c.imgX <= call.imgWidth - 47 &&
           c.imgY <= call.imgHeight - 47;
}

FlawReport reportOf(int32_t code, const CandidateState& c) {
    return FlawReport{code,
                      reportScore(c.score),
                      c.cadX + c.reportDx,
                      c.cadY + c.reportDy,
                      c.imgX + c.reportDx,
                      c.imgY + c.reportDy,
                      c.featureClass};
}

// The candidate's fresh state after a re-centring: only its moved points and
// the flag survive.
CandidateState restartedAfterRecentring(const CandidateState& c) {
    CandidateState fresh;
    fresh.cadX = c.cadX;
    fresh.cadY = c.cadY;
    fresh.imgX = c.imgX;
    fresh.imgY = c.imgY;
    fresh.recentred = true;
    return fresh;
}

}  // namespace

int runInspect(const InspectCall& call, const CandidateCascade& cascade) {
    if (!isUsableInspectCall(call)) return 0;
    InspectCall host = call;
    if (host.holes == nullptr) host.holeCount = 0;
    const InspectSettings settings = deriveInspectSettings(host);

    correctCadInPlace(host);

    InspectWorkMemory memory;
    const InspectContext context{host, settings, memory};
    ReportList reports(host.reports, host.reportCapacity);

    int n = host.candidateCount;
    for (int i = 0; i < n; ++i) {
        if (!reports.hasRoom()) break;
        CandidateState candidate;
        if (!wholePixelPoints(host.candidates[i], candidate)) continue;
        for (;;) {
            if (!insideInspectedArea(candidate, host)) break;
            prepareCandidateWindows(context, candidate);
            if (candidate.featureClass == kClassSpecialZone) break;
            const CascadeOutcome outcome = cascade(context, candidate);
            if (outcome.verdict == CascadeOutcome::Verdict::kRecentre) {
                candidate = restartedAfterRecentring(candidate);
                continue;
            }
            if (outcome.verdict == CascadeOutcome::Verdict::kReport &&
                isReportedFlawCode(outcome.code)) {
                reports.append(reportOf(outcome.code, candidate));
                if (host.suppressRadius > 0)
                    n = suppressNearbyCandidates(
                        host.candidates, i + 1, n, candidate.imgX + candidate.reportDx,
                        candidate.imgY + candidate.reportDy, host.suppressRadius);
            }
            break;
        }
    }

    if (host.checkHoles != 0 && host.holeCount > 0) checkDrilledHoles(context, reports);
    return reports.count();
}

}  // namespace tarvik
