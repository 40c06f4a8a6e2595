// Stand-ins for the stages still to be built: the mask stays as it is,
// nothing is prepared or registered, and no edge is found, so a search that
// passes the early exits ends with no records and leaves origin, score and
// the tile grid unwritten.
#include "inspection/suspect_search/stages.h"

namespace tarvik {

void shrinkImageMask(const uint8_t*, uint8_t*, int, int, int) {}

void prepareSearchPlanes(SuspectSearch&) {}

void registerInspectedImage(SuspectSearch&) {}

bool runEdgePasses(SuspectSearch&) { return false; }

}  // namespace tarvik
