#include "inspection/inspect/suppression.h"

#include <cstdint>

#include "base/numeric.h"

namespace tarvik {

int suppressNearbyCandidates(CandidatePair* candidates, int first, int n, int x, int y,
                             int radius) {
    const int64_t limit = int64_t(radius) * radius;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    int j = first;
    while (j < n) {
        int ddx = 0, ddy = 0;
        const bool near = imaging::truncToInt(candidates[j].imgX - fx, ddx) &&
                          imaging::truncToInt(candidates[j].imgY - fy, ddy) &&
                          int64_t(ddx) * ddx + int64_t(ddy) * ddy < limit;
        if (near) {
            // The index stays put because the entry moved here has not been tested yet.
            candidates[j] = candidates[n - 1];
            --n;
        } else {
            ++j;
        }
    }
    return n;
}

}  // namespace tarvik
