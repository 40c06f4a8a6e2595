// The suspected-flaw search: cleans the inspected image, sets the GPU up,
// takes the early exits, allocates the scratch, runs the stages and
// de-duplicates the records. Returns the number of records written.
#pragma once

#include "inspection/suspect_search/call.h"
#include "inspection/suspect_search/stages.h"

namespace tarvik {

// Whether the call's buffers can be worked on at all: every required pointer
// is set and no image has a negative stride or one below its width. A call
// that fails this returns 0 and changes nothing.
bool isUsableSearchCall(const SuspectSearchCall& call);

// Runs the search with the given stages (the library's own by default).
// Throws std::bad_alloc when the scratch cannot be had.
int runSuspectSearch(const SuspectSearchCall& call,
                     const SuspectSearchStages& stages = kSuspectSearchStages);

}  // namespace tarvik
