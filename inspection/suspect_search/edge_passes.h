// The two edge passes. Pass 1 visits the unmasked edge pixels of the image
// and looks within the search radius, around the tile-corrected position,
// for a CAD boundary pixel whose neighbourhood agrees; pass 2 visits the CAD
// edge pixels that pass 1 did not come near and looks for an image boundary
// pixel. An edge whose best agreement stays below the match threshold is a
// suspect: vetoed near background codes, else handed to the record rules.
#pragma once

#include <utility>
#include <vector>

#include "inspection/suspect_search/edge_planes.h"
#include "inspection/suspect_search/search_state.h"

namespace tarvik {

// The offsets of the search in the order they are visited: ox runs 0, -1,
// +1, ..., -r, +r (outer) and oy likewise (inner).
std::vector<std::pair<int, int>> searchOffsets(int radius);

// Runs pass 1 and, when the records are not full, pass 2 on marked planes.
void runBothPasses(SuspectSearch& search, const EdgePlanes& planes);

}  // namespace tarvik
