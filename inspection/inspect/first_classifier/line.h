// Stage 5 of the first classifier, for lines: a CAD line end matched by an
// image line end is no flaw (or an enclosed void); extra material reaching
// the border across the line gives 211; an enclosed void gives 3; any other
// line goes on to the second classifier as 20, scored with the CAD width.
#pragma once

#include "inspection/inspect/first_classifier/run.h"

namespace tarvik {

int32_t runLineStage(FirstClassifierRun& run);

}  // namespace tarvik
