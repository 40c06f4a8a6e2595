// What becomes of a suspect that survived the veto: it is appended as a
// record, replaces or merges with a nearby record, moves an earlier record,
// or is dropped. Pass 1 (image edges) measures distances between image
// positions, pass 2 (CAD edges) between CAD positions.
#pragma once

#include <cstdint>

#include "inspection/suspect_search/record_list.h"
#include "inspection/suspect_search/settings.h"

namespace tarvik {

struct Suspect {
    int pass = 1;  // 1 or 2
    int cadX = 0, cadY = 0;
    int imgX = 0, imgY = 0;
    int x = 0, y = 0;  // the pixel of the pass
    float best = 0;    // best agreement, -0.01 < best < matchThreshold
};

// The images the rules read besides the records.
struct BookkeepingImages {
    const uint8_t* img = nullptr;  // the caller's image, CAD outline drawn in 128
    int imgStride = 0, imgHeight = 0;
    const uint8_t* imageEdges = nullptr;  // non-zero = material; stride `width`
    int width = 0, height = 0;
    const uint8_t* cad = nullptr;  // read as 0 outside
    int cadWidth = 0, cadStride = 0, cadHeight = 0;
};

// The record a suspect makes: its score is best x 100 in single precision,
// truncated.
SuspectRecord recordOf(const Suspect& s);

// Applies the record rules to one suspect. The capacity rule has been tested
// before, so an append finds room.
void bookSuspect(const Suspect& s, const SuspectSearchSettings& settings,
                 const BookkeepingImages& images, SuspectRecordList& records);

// The merge cascade from record k, which has just been overwritten: pairs of
// scored records within the merge distance (image positions) collapse into
// the one with the lower score, the freed slot taking the last record.
void runMergeCascade(SuspectRecordList& records, int k, int64_t mergeDistance);

}  // namespace tarvik
