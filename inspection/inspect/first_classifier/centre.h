// Stage 1 of the first classifier: the image piece at the window centre.
// An unmatched piece gives 5 on a line or 29 elsewhere; a line that stays
// broken near the centre after the bands are widened by 10 gives 1 (99999
// near a 151 zone), with the break's offset.
#pragma once

#include "inspection/inspect/first_classifier/run.h"

namespace tarvik {

StageOutcome runCentreStage(FirstClassifierRun& run);

}  // namespace tarvik
