// Stage 3 of the first classifier: the signed difference map and the
// enclosed holes (voids that image material closes in near the centre).
// A hole in a rectangular pad gives 26, in a feature other than a line 4;
// in a line it sets the void marker. The stage also records for the last
// three stages where the CAD skeleton lies nearest the centre, its width and
// direction there, and where extra material reaches the inner area's border
// where the CAD shows nothing.
#pragma once

#include "inspection/inspect/first_classifier/run.h"

namespace tarvik {

StageOutcome runHoleStage(FirstClassifierRun& run);

}  // namespace tarvik
