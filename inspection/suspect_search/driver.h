// The suspected-flaw search: cleans the inspected image, sets the GPU up,
// takes the early exits, allocates the scratch, runs the stages and
// de-duplicates the records. Returns the number of records written.
#pragma once

#include "inspection/suspect_search/call.h"
#include "inspection/suspect_search/stages.h"

namespace tarvik {

// Runs the search with the given stages (the library's own by default). A
// call without one of its required buffers (all but tileOffsets), or with an
// image whose stride is negative or below its width, returns 0 and changes
// nothing. Throws std::bad_alloc when the scratch cannot be had.
int runSuspectSearch(const SuspectSearchCall& call,
                     const SuspectSearchStages& stages = kSuspectSearchStages);

}  // namespace tarvik
