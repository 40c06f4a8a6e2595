// Circle search by voting: the edge map of detectEdgesCanny is thinned to one
// pixel per horizontal and vertical run, every edge pixel votes for circle
// centres on a coarse grid with one plane per radius, and the cells with
// enough votes become circles, merged when their centres lie close together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imaging {

// One circle found by houghCircles: 16 bytes, int32 votes then three floats.
struct CircleVote {
    int32_t votes;
    float x;  // the vote cell's top-left corner in image pixels, averaged when merged
    float y;
    float radius;
};
static_assert(sizeof(CircleVote) == 16);
static_assert(offsetof(CircleVote, votes) == 0 && offsetof(CircleVote, x) == 4 &&
              offsetof(CircleVote, y) == 8 && offsetof(CircleVote, radius) == 12);

// Searches img (width x height, rows stride bytes apart) for circles of the
// radii rMin + p rStep, p = 0 .. nR - 1 with nR = (int)((rMax - rMin) / rStep)
// + 1; the first and the last radius receive no votes. Centres are voted on
// a grid of cell x cell pixels (cell below 1 counts as 1), at angle steps of
// one pixel of arc but not finer than minAngleStepDeg. Cells of at least
// minVotes become circles, read in cell order; a cell whose corner lies less
// than mergeDistance from an earlier circle is averaged into it; the search
// stops at maxCircles circles. edgeHigh is the edge detector's high
// threshold (<= 0: Otsu's). On success out holds the circles (replacing its
// contents) and *maxVote the largest cell, truncated. Unusable arguments
// (a null pointer, a size below 1, a stride below the width, a radius count
// that is not a number) leave both untouched; so does an allocation failure,
// which throws std::bad_alloc.
void houghCircles(std::vector<CircleVote>& out, const uint8_t* img, int width, int stride,
                  int height, int edgeHigh, int rMax, int rMin, int rStep, float minAngleStepDeg,
                  int cell, int minVotes, int maxCircles, float mergeDistance, int* maxVote);

// The bytes of vote planes houghCircles allocates for these arguments: 4 for
// every cell of every plane it keeps, computed without overflow (UINT64_MAX
// when the count is beyond 64 bits). 0 when it would not search (a size
// below 1, a radius count that is not a number). Allocates nothing.
uint64_t houghVoteBytes(int width, int height, int rMax, int rMin, int rStep, int cell,
                        int minVotes);

// Reads the cells of an accumulator of `planes` planes of gridW x gridH
// (plane p for the radius rMin + p rStep) in index order: a cell of at least
// minVotes gives a circle at its top-left corner (cx cell, cy cell) unless
// the first earlier circle within mergeDistance (each difference truncated
// before squaring) takes it in, averaging position and radius and keeping
// the larger vote count. Reading stops at maxCircles circles.
std::vector<CircleVote> readCirclePeaks(const float* acc, int64_t gridW, int64_t gridH,
                                        int64_t planes, int rMin, int rStep, int cell, int minVotes,
                                        int maxCircles, float mergeDistance);

// Thins every horizontal run of non-zero pixels of a packed plane to its
// middle pixel, then every vertical run of the result; single pixels stay.
void thinEdgeRuns(uint8_t* edges, int width, int height);

}  // namespace imaging
