/*
 * Finds the offset at which the image map fits the CAD map best, in narrowing stages.
 * findCoarseOffset scores a grid of positions, keeps the best few in a CandidateMap sorted by
 * score, then refines them, weighs the winner against a distant rival and climbs from a weak
 * result. All scores go through one MapScorer, which holds the maps by reference, so the in-place
 * inversion of the image mask has to follow the last masked or weighted score. On a false return
 * *offset is left untouched.
 */
#include "inspection/suspect_search/coarse_registration.h"

#include <cmath>
#include <cstdlib>

#include "imaging/invert_gray.h"
#include "imaging/template_match.h"
#include "inspection/suspect_search/registration_scores.h"

namespace tarvik {

namespace {

constexpr int64_t kFewestPixelsForCoarse = 1000;
constexpr size_t kMostCandidates = 15;
constexpr double kFlatScores = 1e-6;
constexpr double kPerfectBelow = 0.9999998807907104;  // 1 - 2^-23
constexpr float kWeakCorrelation = 0.85f;

// Turns an offset between the map centres into a position on the CAD map: with a CAD map 100 wide,
// dx = -4 is scored at column 46.
struct MapScorer {
    const ReducedMaps& maps;

    double masked(MapOffset at) const {
        return scoreMaskedTemplate(maps.cad, maps.cadFlags, maps.cadWidth, maps.cadWidth,
                                   maps.cadHeight, maps.image, maps.imageMask, maps.imageWidth,
                                   maps.imageWidth, maps.imageHeight, maps.cadWidth / 2 + at.dx,
                                   maps.cadHeight / 2 + at.dy);
    }
    double weighted(MapOffset at) const {
        return scoreWeightedTemplate(maps.cad, maps.cadFlags, maps.cadWidth, maps.cadWidth,
                                     maps.cadHeight, maps.image, maps.imageMask, maps.imageWidth,
                                     maps.imageWidth, maps.imageHeight, maps.cadWidth / 2 + at.dx,
                                     maps.cadHeight / 2 + at.dy);
    }
    // With the image-mask map already inverted.
    float correlation(MapOffset at) const {
        return imaging::matchTemplateScore(
            maps.cad, maps.cadWidth, maps.cadWidth, maps.cadHeight, maps.image, maps.imageWidth,
            maps.imageWidth, maps.imageHeight, maps.cadWidth / 2 + at.dx,
            maps.cadHeight / 2 + at.dy, 2, maps.imageMask, false, false);
    }
};

// A key that was raised to stay unique yields a score lower by about 1.2e-7 per step.
float scoreOfKey(double key) { return static_cast<float>(1.0 - key); }

// The 3x3 refinement of every candidate into a new map.
CandidateMap refineCandidates(const CandidateMap& first, const MapScorer& scorer) {
    CandidateMap refined;
    for (const CandidateMap::Entry& e : first) {
        // Starting from 0 with a strict comparison keeps the candidate's own position when nothing
        // scores above 0, and the first position met among equals.
        double best = 0;
        MapOffset at = e.at;
        for (int a = -1; a <= 1; ++a)
            for (int b = -1; b <= 1; ++b) {
                const MapOffset p{e.at.dx + a, e.at.dy + b};
                const double s = scorer.masked(p);
                if (s > best) {
                    best = s;
                    at = p;
                }
            }
        // Two candidates may refine to the same position. Both stay, under different keys, and the
        // distance test in findCoarseOffset passes over a twin of the winner.
        refined.insert(best, at);
    }
    return refined;
}

// Moves to the best of the four neighbours while that raises the correlation.
MapOffset climbCorrelation(MapOffset at, float ncc, const MapScorer& scorer) {
    static constexpr MapOffset kDirections[4] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    for (;;) {
        // If ncc is negative and no neighbour scores above 0, the step stays zero, ncc becomes 0
        // and the next round returns.
        float best = 0;
        MapOffset step{};
        for (const MapOffset& d : kDirections) {
            const float s = scorer.correlation({at.dx + d.dx, at.dy + d.dy});
            if (s > best) {
                best = s;
                step = d;
            }
        }
        // Each real move strictly raises ncc, so no position is visited twice and the climb ends;
        // an equal neighbour does not count as better.
        if (ncc >= best) return at;
        at = {at.dx + step.dx, at.dy + step.dy};
        ncc = best;
    }
}

}  // namespace

// With maps 100 and 80 wide, hx is 10 - 3 = 7. The amounts taken off leave room for
// refineCandidates, which can step one pixel past the range.
CoarseRange coarseRange(const ReducedMaps& maps, int verticalMargin) {
    return {(maps.cadWidth - maps.imageWidth) / 2 - 3,
            (maps.cadHeight - maps.imageHeight) / 2 - verticalMargin / 6 - 1};
}

bool findCoarseOffset(ReducedMaps& maps, int64_t setCount, int verticalMargin, bool exhaustive,
                      MapOffset* offset) {
    if (setCount <= kFewestPixelsForCoarse) return false;
    const CoarseRange range = coarseRange(maps, verticalMargin);
    if (range.hx < 0 || range.hy < 0) return false;
    const MapScorer scorer{maps};
    const int step = exhaustive ? 1 : 2;

    float best = 0, low = 999;
    CandidateMap candidates;
    // A step of 2 still lands on both ends of the range, as in -3, -1, 1, 3, so the corner test
    // below can compare with the limits.
    for (int dx = -range.hx; dx <= range.hx; dx += step)
        for (int dy = -range.hy; dy <= range.hy; dy += step) {
            const double s = scorer.masked({dx, dy});
            if (s > best) best = static_cast<float>(s);
            if (s > 1e-5 && s < low) low = static_cast<float>(s);
            candidates.insert(s, {dx, dy});
            if (candidates.size() > kMostCandidates) candidates.removeLast();
        }
    if (candidates.empty()) return false;
    if (!(std::fabs(best - low) > kFlatScores)) return false;
    const MapOffset first = candidates[0].at;
    // A best position at the limit of one axis alone is accepted; only both together reject the
    // result.
    const bool cornerX = first.dx <= -range.hx || first.dx >= range.hx;
    const bool cornerY = first.dy <= -range.hy || first.dy >= range.hy;
    if (cornerX && cornerY) return false;

    if (step == 2) candidates = refineCandidates(candidates, scorer);

    MapOffset at = candidates[0].at;
    const float bestScore = scoreOfKey(candidates[0].key);
    const CandidateMap::Entry* second = nullptr;
    for (const CandidateMap::Entry& e : candidates)
        if (std::abs(e.at.dx - at.dx) > 3 || std::abs(e.at.dy - at.dy) > 3) {
            // Keys ascend, so the first one met has the highest score.
            second = &e;
            break;
        }
    if (second) {
        const float secondScore = scoreOfKey(second->key);
        const float shortfall = static_cast<float>(1.0 - bestScore);
        // The rival is weighed only when its shortfall from 1 is less than twice the winner's:
        // with a best of 0.95, a second of 0.92 qualifies (0.10 > 0.08) and one of 0.89 does not.
        if (shortfall * 2 > 1.0 - secondScore) {
            const float w1 = static_cast<float>(scorer.weighted(at));
            const double w2 = scorer.weighted(second->at);
            if (w2 > w1) at = second->at;
        }
    }

    // bestScore is still the first candidate's masked score, even if the rival has just replaced
    // it.
    if (bestScore < kPerfectBelow) {
        // Non-zero where the image is not wholly masked.
        imaging::invertGray(maps.imageMask, maps.imageWidth, maps.imageWidth, maps.imageHeight,
                            nullptr);
        const float ncc = scorer.correlation(at);
        if (ncc < kWeakCorrelation) at = climbCorrelation(at, ncc, scorer);
    }
    *offset = at;
    return true;
}

}  // namespace tarvik
