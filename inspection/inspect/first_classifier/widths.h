// Stage 6 of the first classifier, on the central part of the twice-scale
// planes: how far extra and missing material reaches beyond the CAD edges,
// judged by class (19/18 for class 0, 190/180 for class 4, 25/24 for
// rectangular pads, 8/9 for round pads), with the border test; then, for
// rectangular pads, the pad's width in the image against the CAD (28, 27).
#pragma once

#include "inspection/inspect/first_classifier/run.h"

namespace tarvik {

int32_t runWidthStage(FirstClassifierRun& run);

}  // namespace tarvik
