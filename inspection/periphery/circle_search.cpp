/*
 * Runs circle searches with fixed settings, each behind a check of the memory its votes would
 * take. One entry point copies the circles to the caller's array; the other first asks for the
 * peak vote count, then repeats the search with thresholds lowered from it. The list of circles is
 * local to each call, so calls share no state here.
 */
#include "circle_search.h"

#include <climits>
#include <vector>

#include "base/numeric.h"
#include "imaging/hough_circles.h"

namespace tarvik {

namespace {

constexpr int kEdgeHigh = 20;
constexpr int kRadiusStep = 2;
constexpr float kAngleStepDeg = 1.0f;
constexpr int kCell = 2;
constexpr float kMergeDistance = 4.0f;

// One search into found, returning its peak count. A search whose vote
// planes would take more than the budget finds nothing and allocates
// nothing.
int search(std::vector<imaging::CircleVote>& found, const uint8_t* img, int width, int stride,
           int height, int rMax, int rMin, int minVotes, int maxCircles) {
    if (imaging::houghVoteBytes(width, height, rMax, rMin, kRadiusStep, kCell, minVotes) >
        TARVIK_CIRCLE_VOTE_BUDGET_BYTES) {
        // searchCirclesFalling reuses one vector, so circles of an earlier search must not survive
        // a refused one.
        found.clear();
        return 0;
    }
    int peak = 0;
    imaging::houghCircles(found, img, width, stride, height, kEdgeHigh, rMax, rMin, kRadiusStep,
                          kAngleStepDeg, kCell, minVotes, maxCircles, kMergeDistance, &peak);
    return peak;
}

}  // namespace

int findCirclesInto(const uint8_t* img, int width, int stride, int height, int rMax, int rMin,
                    int minVotes, FoundCircle* out, int maxCircles) {
    std::vector<imaging::CircleVote> found;
    search(found, img, width, stride, height, rMax, rMin, minVotes, maxCircles);
    // maxCircles must be positive: a negative one would convert to a huge size_t and lift the cap
    // on out.
    const size_t n = found.size() < size_t(maxCircles) ? found.size() : size_t(maxCircles);
    for (size_t i = 0; i < n; ++i)
        out[i] = FoundCircle{found[i].x, found[i].y, found[i].radius,
                             static_cast<float>(found[i].votes)};
    return static_cast<int>(n);
}

int searchCirclesFalling(const uint8_t* img, int width, int stride, int height) {
    constexpr int kMinRadius = 10, kMaxRadius = 40, kMaxCircles = 100;
    std::vector<imaging::CircleVote> found;
    // No cell reaches INT_MAX votes: this search only reports the peak.
    const int peak = search(found, img, width, stride, height, kMaxRadius, kMinRadius, INT_MAX, 2);
    float factor = 0.5f;
    // A peak of 100 gives the thresholds 50, 40, 30, 20, 10 and 0, a peak of 3 gives 1, 1 and 0,
    // unless two circles turn up sooner. A peak of 0 ends the loop after one pass.
    for (;;) {
        int minVotes = 0;
        imaging::truncToInt(static_cast<float>(peak) * factor, minVotes);
        search(found, img, width, stride, height, kMaxRadius, kMinRadius, minVotes, kMaxCircles);
        if (found.size() >= 2 || minVotes <= 0) break;
        factor = static_cast<float>(static_cast<double>(factor) - 0.1);
    }
    return static_cast<int>(found.size());
}

}  // namespace tarvik
