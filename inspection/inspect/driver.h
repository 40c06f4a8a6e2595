// The inspect driver: corrects the CAD image, runs every candidate through
// its windows, alignment, feature class and the candidate check cascade,
// writes the reports and suppresses the candidates near each one, then checks
// the drilled holes. Returns the number of reports written.
#pragma once

#include "inspection/inspect/cascade/cascade.h"
#include "inspection/inspect/inspect_call.h"

namespace tarvik {

// Runs the inspection with the given cascade (the library's own by default).
// A call without a CAD or test image of at least 1x1 with a stride that
// covers its width, without candidates while candidateCount > 0, or without
// reports while reportCapacity holds one, returns 0 and changes nothing.
// Throws std::bad_alloc when the work memory cannot be had.
int runInspect(const InspectCall& call, const CandidateCascade& cascade = checkCandidate);

}  // namespace tarvik
