/*
 * Settles one suspect against the record list by rules tried in a fixed order, the first that fits
 * ending the work. One scan finds the nearest scored and the nearest unscored record; a partial
 * match is then settled against the former and a failed match against the latter. What is left is
 * appended, unless its agreement reaches the weak threshold and its patch repeats that of a weak
 * record nearby. A partial match that overwrites a record starts the merge cascade, which moves
 * records between slots, so indices found before it no longer hold afterwards.
 */
#include "inspection/suspect_search/record_bookkeeping.h"

#include <cstdlib>

#include "base/numeric.h"
#include "inspection/suspect_search/patch_agreement.h"

namespace tarvik {

namespace {

constexpr float kNoMatch = 0.001f;
constexpr int kMaterialWindowHalf = 15;

struct CrossOffset {
    int dx, dy;
};
constexpr CrossOffset kCross[5] = {{-1, 0}, {0, -1}, {0, 0}, {0, 1}, {1, 0}};

int64_t squaredDistance(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    return (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
}

bool isScored(const SuspectRecord& r) { return r.score > 0; }

// Non-zero and zero pixels of the 31x31 window of the image-edges plane
// centred at (cx, cy).
struct MaterialTally {
    int material = 0, background = 0;
};
MaterialTally tallyAround(const BookkeepingImages& im, int cx, int cy) {
    MaterialTally t;
    // The window is not clipped, so the centre has to lie at least 15 pixels inside the plane on
    // every side.
    for (int y = cy - kMaterialWindowHalf; y <= cy + kMaterialWindowHalf; ++y) {
        const uint8_t* p = im.imageEdges + imaging::pixelOffset(0, y, im.width);
        for (int x = cx - kMaterialWindowHalf; x <= cx + kMaterialWindowHalf; ++x) {
            if (p[x] != 0)
                ++t.material;
            else
                ++t.background;
        }
    }
    return t;
}

uint8_t cadAt(const BookkeepingImages& im, int x, int y) {
    if (x < 0 || y < 0 || x >= im.cadWidth || y >= im.cadHeight) return 0;
    return im.cad[imaging::pixelOffset(x, y, im.cadStride)];
}

// Of two unmatched suspects near each other, the record keeps the one with
// more image material where the CAD has none, and more image background
// where the CAD has material.
void compareMaterial(const Suspect& s, const BookkeepingImages& im, SuspectRecord& u) {
    const MaterialTally cur = tallyAround(im, s.x, s.y);
    const MaterialTally rec = tallyAround(im, u.imgX, u.imgY);
    // Both windows hold 961 pixels, so the two counts are complementary. A tie leaves the earlier
    // record in place.
    const bool moves = cadAt(im, u.cadX, u.cadY) == 0 ? cur.material > rec.material
                                                      : cur.background > rec.background;
    if (moves) u = {s.cadX, s.cadY, s.x, s.y, 0, 0};
}

// Whether the image patch at record r repeats the one at q, allowing one
// pixel of shift.
bool repeatsPatch(const SuspectRecord& r, int qx, int qy, float matchThreshold,
                  const BookkeepingImages& im) {
    // A patch reaching past the top or the last row agrees fully, so it counts as a repeat for any
    // threshold below 1. With qy = 7 the offset dy = -1 already gives row -1.
    for (const CrossOffset& d : kCross) {
        const float a =
            measurePatchAgreement(im.img, im.imgStride, im.imgHeight, r.imgX - 7, r.imgY - 7,
                                  im.img, im.imgStride, im.imgHeight, qx + d.dx - 7, qy + d.dy - 7);
        if (a > matchThreshold) return true;
    }
    return false;
}

}  // namespace

SuspectRecord recordOf(const Suspect& s) {
    // Truncation makes 0.129 a score of 12, and anything from above -0.01 to below 0.01 a score of
    // 0, which isScored treats as unmatched.
    return {s.cadX, s.cadY, s.imgX, s.imgY, static_cast<int32_t>(s.best * 100.0f), 0};
}

void runMergeCascade(SuspectRecordList& records, int k, int64_t mergeDistance) {
    const int64_t merge2 = mergeDistance * mergeDistance;
    for (;;) {
        int j = -1;
        // The highest index within reach wins, not the nearest record; the choice does not matter
        // for termination, since each round removes one record.
        for (int i = 0; i < records.size(); ++i) {
            if (i == k || !isScored(records[i])) continue;
            if (squaredDistance(records[i].imgX, records[i].imgY, records[k].imgX,
                                records[k].imgY) < merge2)
                j = i;
        }
        if (j < 0) return;
        const int last = records.size() - 1;
        records.truncate(last);
        const int count = last;
        // The slot at `last` stays readable after the truncation. With k = 1, j = 4 and last = 4,
        // a lower score at k is copied to slot 4 and straight back to slot 1, so k stays 1. On
        // equal scores the record at j survives.
        if (records[k].score < records[j].score) {
            records[j] = records[k];
            records[k] = records[last];
            if (j < count) k = j;
        } else {
            records[k] = records[j];
            records[j] = records[last];
            if (k == count) k = j;
        }
        if (k >= count) return;
    }
}

void bookSuspect(const Suspect& s, const SuspectSearchSettings& settings,
                 const BookkeepingImages& images, SuspectRecordList& records) {
    const bool pass1 = s.pass == 1;
    const int64_t px = pass1 ? s.x : s.cadX, py = pass1 ? s.y : s.cadY;
    const int qx = pass1 ? s.x : s.imgX, qy = pass1 ? s.y : s.imgY;
    const int64_t lookAlike = pass1 ? settings.nearDistance : settings.mergeDistance;
    const int64_t merge = settings.mergeDistance, near = settings.nearDistance;

    int nearestScored = -1, nearestUnscored = -1;
    int64_t d2Scored = 0, d2Unscored = 0;
    for (int i = 0; i < records.size(); ++i) {
        const SuspectRecord& r = records[i];
        const int64_t d2 = pass1 ? squaredDistance(px, py, r.imgX, r.imgY)
                                 : squaredDistance(px, py, r.cadX, r.cadY);
        if (isScored(r)) {
            if (nearestScored < 0 || d2 < d2Scored) nearestScored = i, d2Scored = d2;
        } else if (nearestUnscored < 0 || d2 < d2Unscored) {
            nearestUnscored = i, d2Unscored = d2;
        }
    }

    // A partial match near a scored record keeps the lower score.
    if (s.best > kNoMatch && nearestScored >= 0 && d2Scored < merge * merge) {
        // The stored score is truncated but the new value is not: 0.305 gives 30.5, which replaces
        // a 31 and leaves a 30. Either way the suspect is used up here.
        if (static_cast<float>(records[nearestScored].score) > s.best * 100.0f) {
            records[nearestScored] = recordOf(s);
            runMergeCascade(records, nearestScored, merge);
        }
        return;
    }
    // No match near an unmatched record.
    if (s.best < kNoMatch && nearestUnscored >= 0 && d2Unscored < near * near) {
        if (pass1) compareMaterial(s, images, records[nearestUnscored]);
        return;
    }
    if (s.best < settings.weakThreshold) {
        records.append(recordOf(s));
        return;
    }
    // The weak band: a suspect whose patch repeats a weak record's nearby.
    for (int i = 0; i < records.size(); ++i) {
        const SuspectRecord& r = records[i];
        if (!(static_cast<float>(r.score) / 100.0f >= settings.weakThreshold)) continue;
        if (std::llabs(int64_t(r.imgX) - 7 - qx) >= lookAlike ||
            std::llabs(int64_t(r.imgY) - 7 - qy) >= lookAlike)
            continue;
        if (!repeatsPatch(r, qx, qy, settings.matchThreshold, images)) continue;
        // The first repeating record in list order decides. The suspect is dropped if its score is
        // not lower, and no cascade follows a replacement.
        if (static_cast<float>(r.score) > s.best * 100.0f) records[i] = recordOf(s);
        return;
    }
    records.append(recordOf(s));
}

}  // namespace tarvik
