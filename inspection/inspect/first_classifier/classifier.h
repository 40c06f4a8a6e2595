// The first window classifier of the per-candidate inspection: decides from
// the aligned CAD and image windows of a candidate (and their twice-scale
// planes) whether it is a flaw, and of which kind. It runs six stages in
// turn (centre region, round pad, difference map and enclosed holes, then
// by class one of ring, line and zoomed widths); the first code reached is
// returned.
#pragma once

#include <cstdint>
#include <functional>

#include "inspection/records.h"

namespace tarvik {

// Codes beside the flaw codes: 3 (an enclosed void in a line, for the
// caller to confirm), 20 (a line left to the second classifier), 29 (a
// difference at a feature other than a line), 99999 (no report), 0 (no
// flaw).
//
// work: four 120x120 planes (57,600 bytes), content on entry irrelevant.
// edgePoints: room for one int32 (x, y) pair per pixel of a 120x120 window,
//   the edge points of the width measurement.
// cadWindow, imageWindow: 120x120, 0/255, aligned; their bands are cleared in
//   place when the centre stage widens them.
// cadZoom, imageZoom: 240x240 planes at twice the scale; readyZoom, when
//   given, makes them and is called before they are first read (at the start
//   of the zoomed-width stage). It may overwrite work, which that stage
//   writes before it reads.
// featureClass: FeatureClass of the candidate; params: the host's settings.
// bandX, bandY: border columns and rows of the windows not to be trusted.
// score: set to 0, then to the score of the code returned.
// offsetX, offsetY: the flaw's offset from the window centre, written only
//   with the codes that carry one.
int32_t classifyCandidate(uint8_t* work, int32_t* edgePoints, uint8_t* cadWindow,
                          uint8_t* imageWindow, const uint8_t* cadZoom, const uint8_t* imageZoom,
                          int featureClass, const InspectParams& params, int bandX, int bandY,
                          float* score, bool nearPadBackground, int* offsetX, int* offsetY,
                          const std::function<void()>& readyZoom = {});

}  // namespace tarvik
