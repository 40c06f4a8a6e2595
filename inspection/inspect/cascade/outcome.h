// How the candidate check cascade ends a candidate, and the verdict of one of
// its steps.
//
// The cascade ends the candidate in one of three ways:
//   - a report: the driver writes the code with the state's score, report
//     offset and feature class, when the code is one that is ever reported;
//   - no report;
//   - a re-centring: the cascade has moved the candidate's points and set
//     `recentred`; the driver starts the candidate again from its border
//     test. A cascade re-centres a candidate at most once.
#pragma once

#include <cstdint>
#include <optional>

namespace tarvik {

struct CascadeOutcome {
    enum class Verdict { kNoReport, kReport, kRecentre };

    Verdict verdict = Verdict::kNoReport;
    int32_t code = 0;  // with kReport

    static CascadeOutcome noReport() { return {}; }
    static CascadeOutcome report(int32_t code) { return {Verdict::kReport, code}; }
    static CascadeOutcome recentre() { return {Verdict::kRecentre, 0}; }
};

// The verdict of one step: an outcome ends the candidate, none goes on.
using StepVerdict = std::optional<CascadeOutcome>;

}  // namespace tarvik
