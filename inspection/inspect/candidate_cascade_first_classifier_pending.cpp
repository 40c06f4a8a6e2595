// The first classifier has not landed yet: until it does, its step passes
// every candidate on to the second classifier, as its code 20 would.
#include "inspection/inspect/candidate_cascade_first_classifier.h"

namespace tarvik {

StepVerdict runFirstClassifier(const InspectContext&, CandidateState&, CascadeState&) {
    return std::nullopt;
}

}  // namespace tarvik
