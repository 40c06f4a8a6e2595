// Stage 2 of the first classifier: a round pad (class 3) whose CAD skeleton
// is thicker in one place (the pad) than elsewhere (its lines). Its image
// radius against the CAD radius gives 6 (relative) or 7 (absolute); its
// image outline reaching outside or inside the fitted circle, away from the
// rays where CAD lines join the pad, gives 8 or 9. Every stage from this
// one on sees the CAD plane as the CAD window's half-width skeleton.
#pragma once

#include "inspection/inspect/first_classifier/run.h"

namespace tarvik {

StageOutcome runRoundPadStage(FirstClassifierRun& run);

}  // namespace tarvik
