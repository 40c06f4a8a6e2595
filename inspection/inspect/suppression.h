// Removal of the candidates near a reported flaw.
#pragma once

#include "tarvik.h"

namespace tarvik {

// Removes from candidates[first..n-1] every candidate whose image point lies
// closer than `radius` to (x, y): the differences are taken in float and
// truncated toward zero before they are squared (in 64 bits). A removed slot
// receives the last candidate, which is examined next; the order of the rest
// changes accordingly. Returns the new count. A difference that no int32
// holds (NaN, huge) keeps its candidate.
int suppressNearbyCandidates(CandidatePair* candidates, int first, int n, int x, int y, int radius);

}  // namespace tarvik
