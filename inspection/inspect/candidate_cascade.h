// The seam between the inspect driver and the candidate check cascade.
//
// The driver hands over each candidate that passed its border test, with its
// windows cut, aligned and classified (CandidateState, the CAD, image and raw
// image windows of the work memory), unless its class is 5. The cascade may
// use all of the work memory and change the state; it ends the candidate in
// one of three ways:
//   - a report: the driver writes the code with the state's score, report
//     offset and feature class, when the code is one that is ever reported;
//   - no report;
//   - a re-centring: the cascade has moved the candidate's points and set
//     `recentred`; the driver starts the candidate again from its border
//     test. A cascade re-centres a candidate at most once.
#pragma once

#include <cstdint>
#include <functional>

#include "inspection/inspect/candidate_state.h"
#include "inspection/inspect/inspect_context.h"

namespace tarvik {

struct CascadeOutcome {
    enum class Verdict { kNoReport, kReport, kRecentre };

    Verdict verdict = Verdict::kNoReport;
    int32_t code = 0;  // with kReport

    static CascadeOutcome noReport() { return {}; }
    static CascadeOutcome report(int32_t code) { return {Verdict::kReport, code}; }
    static CascadeOutcome recentre() { return {Verdict::kRecentre, 0}; }
};

using CandidateCascade = std::function<CascadeOutcome(const InspectContext&, CandidateState&)>;

// The library's own cascade.
CascadeOutcome checkCandidate(const InspectContext& context, CandidateState& candidate);

}  // namespace tarvik
