/*
 * Thins the records in place, comparing each kept record with those after it; survivors may change
 * order, and entries past the returned count are leftovers.
 */
#include "inspection/suspect_search/deduplication.h"

#include <cstdint>

namespace tarvik {

namespace {

bool withinThreePixels(const SuspectRecord& a, const SuspectRecord& b) {
    // Widening first keeps the differences from overflowing; (2, 2) gives 8 and matches, (3, 1)
    // gives 10 and does not.
    const int64_t dx = static_cast<int64_t>(a.imgX) - b.imgX;
    const int64_t dy = static_cast<int64_t>(a.imgY) - b.imgY;
    if (dx < -3 || dx > 3 || dy < -3 || dy > 3) return false;
    return dx * dx + dy * dy <= 9;
}

}  // namespace

int removeCloseDuplicates(SuspectRecord* records, int count) {
    for (int i = 0; i < count; ++i) {
        int j = i + 1;
        while (j < count) {
            if (j != count - 1 && withinThreePixels(records[j], records[i])) {
                records[j] = records[count - 1];
                --count;
            } else {
                ++j;
            }
        }
    }
    return count;
}

}  // namespace tarvik
