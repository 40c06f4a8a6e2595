// The circle searches behind the circle exports, over houghCircles with the
// exports' fixed settings: edge threshold 20, radius step 2, angle step 1
// degree, accumulator cell 2 pixels, merge distance 4.
#pragma once

#include <cstdint>

#include "tarvik.h"

namespace tarvik {

// Circles of radii rMin..rMax with at least minVotes votes, at most
// maxCircles of them, written to out in the search's order; returns how
// many were written. img must be a usable gray image, maxCircles at least 1
// and out hold maxCircles records. A search whose vote planes would take more than
// TARVIK_CIRCLE_VOTE_BUDGET_BYTES bytes writes nothing and returns 0 before
// allocating anything. An allocation failure throws std::bad_alloc before
// out is written.
int findCirclesInto(const uint8_t* img, int width, int stride, int height, int rMax, int rMin,
                    int minVotes, FoundCircle* out, int maxCircles);

// Searches radii 10..40 with a vote threshold falling from half the peak
// count in steps of 0.1 of it until at least two circles are found, or
// until a search with a threshold of 0 or less has run (no threshold can
// find more). Keeps nothing; returns the number of circles of the last
// search, 0 at once when the searches are over the vote budget.
int searchCirclesFalling(const uint8_t* img, int width, int stride, int height);

}  // namespace tarvik
