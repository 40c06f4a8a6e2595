// Stand-in for the candidate checks still to be built: every candidate ends
// without a report, so an inspection reports only drilled holes.
#include "inspection/inspect/candidate_cascade.h"

namespace tarvik {

CascadeOutcome checkCandidate(const InspectContext&, CandidateState&) {
    return CascadeOutcome::noReport();
}

}  // namespace tarvik
