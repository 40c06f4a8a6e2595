// The search settings derived from the host's arguments before any work.
#pragma once

#include "inspection/suspect_search/call.h"

namespace tarvik {

struct SuspectSearchSettings {
    int radius = 1;            // edge search radius r, 1..10
    int margin = 50;           // unsearched border band m of the image, at least 50
    float matchThreshold = 0;  // patch agreement above which an edge is matched
    float weakThreshold = 0;   // matchThreshold - 0.1
    int mergeDistance = 10;    // for records with a partial match, at least 10
    int nearDistance = 50;     // for records without any match, at least 50
    int vetoHalfSize = 0;
    bool vetoOnPadBackground = false;
    bool exhaustive = false;
    int verticalMargin = 30;  // of the registration: 10 in mode 2 and above, else 30
};

SuspectSearchSettings deriveSearchSettings(const SuspectSearchCall& call);

}  // namespace tarvik
