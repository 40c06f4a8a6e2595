// The check of the host's drilled-hole list against the test image: a hole
// whose CAD 154 pixels mostly face material in the test image is missing.
#pragma once

#include "inspection/inspect/inspect_context.h"
#include "inspection/inspect/report_list.h"

namespace tarvik {

// For each hole in list order (kinds 11 and 12 skipped), cuts windows of side
// 2r + 1 (at most 120) at its corner in the CAD and, through the tile grid,
// in the test image, and reports code 12 when fewer than a quarter of the
// window's 154 pixels face 0. Stops when the reports are full. Uses the CAD
// and image windows of the work memory.
void checkDrilledHoles(const InspectContext& context, ReportList& reports);

}  // namespace tarvik
