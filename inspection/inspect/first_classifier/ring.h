// Stage 4 of the first classifier, for round pads whose CAD skeleton forms a
// ring around a drilled hole: the image hole's fit (11 when it fails), its
// gap angle (11), its centre against the CAD hole's (10), and how far the
// hole rim and the ring's outer edge leave their circles (16/17 for a ring
// open at one end, 14/15 for a closed ring). A ring whose outer edge the CAD
// does not confirm is compared with its holes filled. Returns no value when
// the candidate goes on to the zoomed widths.
#pragma once

#include "inspection/inspect/first_classifier/run.h"

namespace tarvik {

StageOutcome runRingStage(FirstClassifierRun& run);

}  // namespace tarvik
