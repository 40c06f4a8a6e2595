/*
 * Works out with simple per-pixel loops where an inspected image departs from its CAD drawing.
 * preparePlain turns both into binary planes and maps reduced by six, registerPlain finds where
 * the image lies on the CAD plus a small offset for each of 25 tiles, and edgePassesPlain walks
 * the edges of both and books suspects. The stages must run in that order, because each reads what
 * the earlier ones left in the SuspectSearch object. Scores measure agreement, so a lower score
 * marks a stronger suspect.
 */
#include "tarvik/reference/plain_suspect_search.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/box_blur.h"
#include "imaging/crops.h"
#include "imaging/invert_gray.h"
#include "imaging/resample.h"
#include "imaging/seed_fill.h"
#include "imaging/template_match.h"
#include "inspection/suspect_search/candidate_map.h"

namespace reference {

using tarvik::CandidateMap;
using tarvik::MapOffset;
using tarvik::ReducedMaps;
using tarvik::Registration;
using tarvik::SuspectSearch;
using tarvik::SuspectSearchCall;

namespace {

// ---- Helpers --------------------------------------------------------------

uint8_t& px(uint8_t* p, int x, int y, int stride) { return p[ptrdiff_t(y) * stride + x]; }
// Widening the row to ptrdiff_t before the multiplication keeps the offset from overflowing int on
// large planes. Neither overload checks x or y, so the caller has to stay inside the plane.
uint8_t px(const uint8_t* p, int x, int y, int stride) { return p[ptrdiff_t(y) * stride + x]; }

int toInt(double v) { return int(v); }

// Turns a centre into the template's top left corner and tells whether the template fits. The
// right and bottom limits are stricter by one pixel: with w = 100 and tw = 20, cx = 89 passes (79
// + 20 = 99) and cx = 90 fails, so the last column is never covered. x0 and y0 are written even
// when the answer is false.
bool strictlyInside(int w, int h, int tw, int th, int cx, int cy, int& x0, int& y0) {
    x0 = cx - tw / 2;
    y0 = cy - th / 2;
    return !(x0 < 0 || y0 < 0 || x0 + tw >= w || y0 + th >= h);
}

// The largest result is 255 * 255 * 255 = 16581375, which fits an int and is the divisor that
// brings the mean difference back to 0..1 in the scores below.
int cube(int a, int b) {
    const int d = std::abs(a - b);
    return d * d * d;
}

// ---- Preparation ------------------------------------------------------------

// The 4-connected region of the seed's value becomes v.
void fillRegion(uint8_t* img, int w, int stride, int h, int sx, int sy, uint8_t v) {
    const uint8_t old = px(img, sx, sy, stride);
    // The new value doubles as the visited mark. If it equalled the old one, filled pixels would
    // still look unvisited and the loop would not end.
    if (old == v) return;
    std::vector<std::pair<int, int>> todo{{sx, sy}};
    // Pixels are recoloured when pushed, not when popped, so none enters the stack twice.
    px(img, sx, sy, stride) = v;
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        const int nx[4] = {x, x - 1, x + 1, x}, ny[4] = {y + 1, y, y, y - 1};
        for (int k = 0; k < 4; ++k)
            if (nx[k] >= 0 && nx[k] < w && ny[k] >= 0 && ny[k] < h &&
                px(img, nx[k], ny[k], stride) == old) {
                px(img, nx[k], ny[k], stride) = v;
                todo.push_back({nx[k], ny[k]});
            }
    }
}

void holeBlocks(uint8_t* copy, int w, int stride, int h, uint8_t* map, int16_t* stack) {
    // Only whole 6 x 6 blocks are judged. With w = 100 the map has 16 columns, and the last 4
    // pixel columns stay as they are.
    const int bw = w / 6, bh = h / 6;
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            int sum = 0;
            for (int y = 6 * by; y < 6 * by + 6; ++y)
                for (int x = 6 * bx; x < 6 * bx + 6; ++x) sum += px(copy, x, y, stride);
            map[by * bw + bx] = sum / 36 < 128 ? 0 : 255;
        }
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            // Blocks already turned to 1 or 128 by an earlier fill are passed over, so each dark
            // region is judged once.
            if (map[by * bw + bx] != 0) continue;
            imaging::RegionBounds b{};
            const int n = imaging::seedFillGray8(stack, map, bw, bw, bh, bx, by, 1, &b);
            // A dark region counts as a hole if it spans neither the full height nor the full
            // width of the map and has at most 2777 blocks. It must also fill at least half of its
            // bounds, taken as last minus first: a 10 x 10 extent gives 9 * 9 = 81, so 41 blocks
            // pass and 40 do not. A region one block wide or high has product 0 and skips that
            // last test.
            bool hole = b.maxY - b.minY + 1 != bh && b.maxX - b.minX + 1 != bw && n <= 2777;
            const int product = (b.maxX - b.minX) * (b.maxY - b.minY);
            if (hole && product != 0) hole = !(float(n) / float(product) < 0.5f);
            if (!hole) imaging::seedFillGray8(stack, map, bw, bw, bh, bx, by, 128, nullptr);
        }
    // Only pixels that are exactly 0 become 1. The value still counts as dark in later thresholds,
    // yet lets preparePlain tell a hole from other dark areas when it sets the flags.
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx)
            if (map[by * bw + bx] == 1)
                for (int y = 6 * by; y < 6 * by + 6; ++y)
                    for (int x = 6 * bx; x < 6 * bx + 6; ++x)
                        if (px(copy, x, y, stride) == 0) px(copy, x, y, stride) = 1;
}

void darkBrightBorder(uint8_t* map, int w, int h) {
    if (h < 3) return;
    auto touches = [&](int x, int y, uint8_t v) {
        return map[(y + 1) * w + x] == v || map[y * w + x - 1] == v || map[y * w + x + 1] == v ||
               map[(y - 1) * w + x] == v;
    };
    // The second sweep looks for the 168 written by the first, so the two cannot be swapped or
    // joined. Inside the map a row 1 1 255 255 becomes 1 80 168 255. Outermost rows and columns
    // keep their values.
    for (int y = 1; y <= h - 2; ++y)
        for (int x = 1; x <= w - 2; ++x)
            if (map[y * w + x] == 255 && touches(x, y, 1)) map[y * w + x] = 168;
    for (int y = 1; y <= h - 2; ++y)
        for (int x = 1; x <= w - 2; ++x)
            if (map[y * w + x] == 1 && touches(x, y, 168)) map[y * w + x] = 80;
}

// ---- Registration -----------------------------------------------------------

double coarseScore(const uint8_t* img, const uint8_t* flag, int w, int stride, int h,
                   const uint8_t* tpl, const uint8_t* tmask, int tw, int tstride, int th, int cx,
                   int cy, bool weighted) {
    int x0, y0;
    // The 0.0 for a template that does not fit is below what a real comparison gives, and
    // coarseOffset leaves such zeros out of its lowest score.
    if (!strictlyInside(w, h, tw, th, cx, cy, x0, y0)) return 0.0;
    std::vector<uint8_t> soft;
    if (weighted) {
        // The weighted variant blurs a copy of the mask, so pixels near a masked area count partly
        // instead of fully or not at all. The caller's mask stays unchanged.
        soft.assign(tmask, tmask + size_t(tstride) * th);
        imaging::boxBlurGray(soft.data(), tw, tstride, th, tw / 10);
    }
    double sum = 0;
    for (int i = 0; i < th; i += 2)
        for (int j = 0; j < tw; j += 2) {
            const uint8_t f = px(flag, x0 + j, y0 + i, stride);
            const uint8_t m = weighted ? soft[size_t(i) * tstride + j] : tmask[i * tstride + j];
            // Flag 128 makes a pixel count even where the template mask would exclude it. In the
            // weighted variant this has no effect at m = 255, since the weight there is 0.
            if (weighted ? (m == 255 && f != 128) : (m != 0 && f != 128)) continue;
            const int v = px(img, x0 + j, y0 + i, stride);
            int d = std::abs(v - tpl[i * tstride + j]);
            // In a hole the pixel may match any template pixel one step around it, so a hole
            // shifted by one cell costs nothing.
            if (f == 255)
                for (int ii = std::max(i - 1, 0); ii <= std::min(i + 1, th - 1); ++ii)
                    for (int jj = std::max(j - 1, 0); jj <= std::min(j + 1, tw - 1); ++jj)
                        d = std::min(d, std::abs(v - tpl[ii * tstride + jj]));
            if (d > 0) {
                double e = double(float(d) / 320.0f);
                // Outside holes the error is raised to the eighth power, which nearly removes
                // small differences. A difference of 160 gives 0.5 and ends as about 0.004, while
                // in a hole it stays 0.5.
                if (f != 255) {
                    e *= e;
                    e *= e;
                    e *= e;
                }
                if (weighted) e = e * (double(255 - m) / 255.0);
                sum += e;
            }
        }
    // The divisor is the full area although only every second row and column is sampled, so scores
    // crowd near 1. For a 100 x 100 template, 2500 samples of at most 255 / 320 cannot push the
    // score below about 0.8.
    return 1.0 - sum / (double(tw) * th);
}

double weightedPlain(const uint8_t* img, const uint8_t* flag, int w, int stride, int h,
                     const uint8_t* tpl, const uint8_t* tmask, int tw, int tstride, int th, int cx,
                     int cy) {
    return coarseScore(img, flag, w, stride, h, tpl, tmask, tw, tstride, th, cx, cy, true);
}

bool coarseOffset(ReducedMaps& m, int64_t setCount, int vMargin, bool exhaustive, MapOffset* out) {
    // A false return leaves *out untouched, and registerPlain then starts from the centred
    // position.
    if (setCount <= 1000) return false;
    // The search covers the free space on each side of the centred image, less a rim. Reduced
    // widths of 200 and 100 give hx = 100 / 2 - 3 = 47. vMargin is in full-size pixels, hence the
    // division by 6.
    const int hx = (m.cadWidth - m.imageWidth) / 2 - 3;
    const int hy = (m.cadHeight - m.imageHeight) / 2 - vMargin / 6 - 1;
    auto masked = [&](int dx, int dy) {
        return maskedTemplatePlain(m.cad, m.cadFlags, m.cadWidth, m.cadWidth, m.cadHeight, m.image,
                                   m.imageMask, m.imageWidth, m.imageWidth, m.imageHeight,
                                   m.cadWidth / 2 + dx, m.cadHeight / 2 + dy);
    };
    auto weighted = [&](MapOffset a) {
        return weightedPlain(m.cad, m.cadFlags, m.cadWidth, m.cadWidth, m.cadHeight, m.image,
                             m.imageMask, m.imageWidth, m.imageWidth, m.imageHeight,
                             m.cadWidth / 2 + a.dx, m.cadHeight / 2 + a.dy);
    };
    auto ncc = [&](MapOffset a) {
        return imaging::matchTemplateScore(m.cad, m.cadWidth, m.cadWidth, m.cadHeight, m.image,
                                           m.imageWidth, m.imageWidth, m.imageHeight,
                                           m.cadWidth / 2 + a.dx, m.cadHeight / 2 + a.dy, 2,
                                           m.imageMask, false, false);
    };
    const int step = exhaustive ? 1 : 2;
    // low starts above any possible score, so the first placement that fits replaces it.
    float best = 0, low = 999;
    CandidateMap map;
    bool scored = false;
    if (hx >= 0 && hy >= 0)
        for (int dx = -hx; dx <= hx; dx += step)
            for (int dy = -hy; dy <= hy; dy += step) {
                const double s = masked(dx, dy);
                scored = true;
                if (s > double(best)) best = float(s);
                if (s > 1e-5 && s < double(low)) low = float(s);
                map.insert(s, {dx, dy});
                // The list is cut back to 15 after each insertion, with the best candidate at
                // index 0. Scores are read back from it as 1 - key.
                if (map.size() > 15) map.removeLast();
            }
    if (!scored) return false;
    // If the best and lowest scores coincide, no placement stands out and the search gives no
    // answer.
    if (!(std::fabs(best - low) > 1e-6)) return false;
    const MapOffset f = map[0].at;
    // A best candidate in a corner of the search range is refused, as the true peak may lie
    // outside. At the limit in only one direction it is still accepted.
    if ((f.dx <= -hx || f.dx >= hx) && (f.dy <= -hy || f.dy >= hy)) return false;
    // A step of 2 skips the odd offsets, so each kept candidate is tried again with its eight
    // neighbours and the list is sorted anew by the refined scores.
    if (step == 2) {
        CandidateMap second;
        for (const auto& e : map) {
            double top = 0;
            MapOffset at = e.at;
            for (int a = -1; a <= 1; ++a)
                for (int b = -1; b <= 1; ++b) {
                    const double s = masked(e.at.dx + a, e.at.dy + b);
                    if (s > top) top = s, at = {e.at.dx + a, e.at.dy + b};
                }
            second.insert(top, at);
        }
        map = second;
    }
    MapOffset at = map[0].at;
    const float bestScore = float(1.0 - map[0].key);
    int secondIndex = -1;
    float secondScore = -1;
    // Looks for the best candidate more than 3 cells away in at least one direction. Closer ones
    // belong to the same peak and are no real alternative.
    for (size_t i = 0; i < map.size(); ++i) {
        const MapOffset o = map[i].at;
        if (std::abs(o.dx - at.dx) > 3 || std::abs(o.dy - at.dy) > 3) {
            const float s = float(1.0 - map[i].key);
            if (secondIndex < 0 || s > secondScore) secondIndex = int(i), secondScore = s;
        }
    }
    // The rival is considered only if its loss is less than twice the winner's. With 0.99 against
    // 0.985, 0.02 > 0.015 and the weighted scores decide; against 0.97, 0.02 < 0.03 and the winner
    // stays.
    if (secondIndex >= 0 && float(1.0 - bestScore) * 2 > 1.0 - secondScore) {
        const float w1 = float(weighted(at));
        if (weighted(map[size_t(secondIndex)].at) > w1) at = map[size_t(secondIndex)].at;
    }
    if (bestScore < 0.9999998807907104) {
        // The mask must not be inverted any earlier, because the masked and weighted scores above
        // read it with nonzero meaning excluded.
        imaging::invertGray(m.imageMask, m.imageWidth, m.imageWidth, m.imageHeight, nullptr);
        float value = ncc(at);
        if (value < 0.85f) {
            const MapOffset dirs[4] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
            // Climbs one cell at a time to the best of the four neighbours. Each move needs a
            // strictly higher value, so the walk cannot circle and ends at a local peak. It is not
            // bound to the hx and hy range.
            for (;;) {
                float top = 0;
                MapOffset step1{};
                for (const MapOffset& d : dirs) {
                    const float s = ncc({at.dx + d.dx, at.dy + d.dy});
                    if (s > top) top = s, step1 = d;
                }
                if (value >= top) break;
                at = {at.dx + step1.dx, at.dy + step1.dy};
                value = top;
            }
        }
    }
    *out = at;
    return true;
}

// ---- Edge passes ------------------------------------------------------------

struct Pass {
    // The two edge planes are worklists that both passes change. 255 is an edge pixel not yet
    // handled, 200 one that was handled but still counts as an edge, and 128 a pixel that is
    // masked or has no empty neighbour.
    SuspectSearch& s;
    // Column indices are not checked, so the margin m has to cover the search radius, the largest
    // tile offset and the 7 pixels of half a patch. The 31 x 31 window in book needs at least 15.
    int W, H, m;
    float mt;
    uint8_t *alignedCad, *alignedMask, *image, *imageEdges, *cadEdges;
    // Offsets to try, nearest first: 0, -1, 1, -2, 2 and so on. Both passes rely on this order to
    // prefer a small shift.
    std::vector<int> order;

    bool full() const { return s.records.full(); }
    // Picks one of 5 x 5 tiles. W = 104 gives tiles 20 wide, so x = 100 to 103 would yield column
    // 5; the margin has to keep x and y out of such leftover pixels.
    TileOffset tile(int x, int y) const {
        return s.registration.tiles.tiles[x / (W / 5) + 5 * (y / (H / 5))];
    }

    // Looks in the original CAD codes, not the binary copy, for 150 and, if the setting asks for
    // it, 151 within a square around the point. Every second pixel is sampled starting at -V, so V
    // = 3 tests -3, -1, 1 and 3 but not the centre. A negative V switches the veto off.
    bool vetoed(int cadX, int cadY) const {
        const SuspectSearchCall& c = s.call;
        const int V = s.settings.vetoHalfSize;
        if (V < 0) return false;
        for (int code : {150, 151}) {
            if (code == 151 && !s.settings.vetoOnPadBackground) break;
            bool hit = false;
            for (int64_t dy = -V; dy <= V; dy += 2) {
                const int64_t y = cadY + dy;
                if (y < 0) continue;
                if (y >= c.cadHeight) break;
                for (int64_t dx = -V; dx <= V; dx += 2) {
                    const int64_t x = cadX + dx;
                    if (x < 0) continue;
                    if (x >= c.cadWidth) break;
                    if (c.cad[y * c.cadStride + x] == code) hit = true;
                }
            }
            if (hit) return true;
        }
        return false;
    }

    // The score is cut to whole percent: 0.257 is stored as 25, and anything below 0.01 as 0. A
    // stored 0 is what the booking code treats as unscored.
    static SuspectRecord record(int cadX, int cadY, int imgX, int imgY, float best) {
        return {cadX, cadY, imgX, imgY, int32_t(best * 100.0f), 0};
    }

    // Joins record k with scored records closer than mergeDistance in the image, one per round,
    // until none is left nearby. Of each pair the lower score survives, and on a tie the record at
    // j. Each round removes a record, so the loop ends.
    void mergeFrom(int k) {
        auto& r = s.records;
        const int64_t merge = s.settings.mergeDistance;
        while (true) {
            int j = -1;
            for (int i = 0; i < r.size(); ++i) {
                if (i == k || r[i].score <= 0) continue;
                const int64_t dx = r[i].imgX - r[k].imgX, dy = r[i].imgY - r[k].imgY;
                if (dx * dx + dy * dy < merge * merge) j = i;
            }
            if (j < 0) return;
            const int count = r.size() - 1;
            r.truncate(count);
            const int L = count;
            // The survivor goes to one slot and the former last record fills the other, which
            // keeps the list dense. k then follows the survivor, since the next round measures
            // distances from it.
            if (r[k].score < r[j].score) {
                r[j] = r[k];
                r[k] = r[L];
                if (j < count) k = j;
            } else {
                r[k] = r[j];
                r[j] = r[L];
                if (k == count) k = j;
            }
            if (!(k < count)) return;
        }
    }

    void book(int pass, int cadX, int cadY, int imgX, int imgY, int x, int y, float best) {
        auto& r = s.records;
        const auto& st = s.settings;
        const SuspectSearchCall& c = s.call;
        // Pass 1 measures distances between image positions and pass 2 between CAD positions,
        // because those are the points at which each pass found its edge.
        const int64_t Px = pass == 1 ? x : cadX, Py = pass == 1 ? y : cadY;
        const int Qx = pass == 1 ? x : imgX, Qy = pass == 1 ? y : imgY;
        const int64_t L = pass == 1 ? st.nearDistance : st.mergeDistance;
        int R = -1, U = -1;
        int64_t dR = 0, dU = 0;
        bool anyUnscored = false;
        // Finds the nearest scored record R and the nearest unscored record U separately, because
        // they are merged under different rules and distances.
        for (int i = 0; i < r.size(); ++i) {
            const int64_t rx = pass == 1 ? r[i].imgX : r[i].cadX;
            const int64_t ry = pass == 1 ? r[i].imgY : r[i].cadY;
            const int64_t d = (Px - rx) * (Px - rx) + (Py - ry) * (Py - ry);
            if (r[i].score > 0) {
                if (R < 0 || d < dR) R = i, dR = d;
            } else if (!anyUnscored || d < dU) {
                anyUnscored = true;
                dU = d;
                U = i;
            }
        }
        const int64_t merge = st.mergeDistance, near = st.nearDistance;
        const SuspectRecord mine = record(cadX, cadY, imgX, imgY, best);
        // Close to a scored record nothing is added; the new suspect only replaces it if its score
        // is lower. With 60 stored, 0.45 replaces it and 0.70 is dropped. The replacement has a
        // new position and may now be near other records, hence the merge.
        if (best > 0.001f && R >= 0 && dR < merge * merge) {
            if (float(r[R].score) > best * 100.0f) {
                r[R] = mine;
                mergeFrom(R);
            }
            return;
        }
        // An unscored suspect near another unscored one never adds a record. Pass 2 drops it, and
        // pass 1 may let it take the older one's place.
        if (best < 0.001f && anyUnscored && dU < near * near) {
            if (pass == 1) {
                // Compares the 31 x 31 surroundings of both points. The passes never write 0 into
                // imageEdges, so nonzero counts all white image pixels, handled or not.
                int nCur = 0, zCur = 0, nRec = 0, zRec = 0;
                for (int dy = -15; dy <= 15; ++dy)
                    for (int dx = -15; dx <= 15; ++dx) {
                        (imageEdges[(y + dy) * W + x + dx] ? nCur : zCur) += 1;
                        (imageEdges[(r[U].imgY + dy) * W + r[U].imgX + dx] ? nRec : zRec) += 1;
                    }
                const int ux = r[U].cadX, uy = r[U].cadY;
                const bool inside = ux >= 0 && uy >= 0 && ux < c.cadWidth && uy < c.cadHeight;
                const uint8_t under = inside ? c.cad[int64_t(uy) * c.cadStride + ux] : 0;
                // Where the CAD is dark under the older record, the point with more white around
                // it wins; where the CAD is not dark, the one with more black. Equal counts keep
                // the older record.
                if (under == 0 ? nCur > nRec : zCur > zRec) r[U] = {cadX, cadY, x, y, 0, 0};
            }
            return;
        }
        // Strong suspects are stored at once. The search for a look-alike below is for weak ones,
        // which agree at least to weakThreshold.
        if (best < st.weakThreshold) {
            r.append(mine);
            return;
        }
        // The new patch is tried at its own place and one pixel to each side, so two views of the
        // same weak pattern are recognised despite a small shift. The first alike record decides:
        // it is replaced if its score is higher, and nothing is appended either way.
        const int cross[5][2] = {{-1, 0}, {0, -1}, {0, 0}, {0, 1}, {1, 0}};
        for (int i = 0; i < r.size(); ++i) {
            if (!(float(r[i].score) / 100.0f >= st.weakThreshold)) continue;
            if (!(std::llabs(int64_t(r[i].imgX) - 7 - Qx) < L &&
                  std::llabs(int64_t(r[i].imgY) - 7 - Qy) < L))
                continue;
            bool alike = false;
            for (const auto& d : cross)
                if (patchAgreementPlain(c.img, c.imgStride, c.imgHeight, r[i].imgX - 7,
                                        r[i].imgY - 7, c.img, c.imgStride, c.imgHeight,
                                        Qx + d[0] - 7, Qy + d[1] - 7) > st.matchThreshold) {
                    alike = true;
                    break;
                }
            if (!alike) continue;
            if (float(r[i].score) > best * 100.0f) r[i] = mine;
            return;
        }
        r.append(mine);
    }

    bool zeroNeighbour(const uint8_t* p, int X, int Y) const {
        return p[(Y + 1) * W + X] == 0 || p[Y * W + X - 1] == 0 || p[Y * W + X + 1] == 0 ||
               p[(Y - 1) * W + X] == 0;
    }

    // Returns false when the capacity stopped the pass.
    bool pass1() {
        // Starts from image edges and looks for a matching CAD edge nearby.
        const Registration& g = s.registration;
        for (int y = m; y <= H - m - 2; ++y) {
            int x = m;
            while (x <= W - m - 2) {
                if (imageEdges[y * W + x] != 255) {
                    ++x;
                    continue;
                }
                const TileOffset t = tile(x, y);
                // The neighbours of the start pixel are marked with it, so one edge does not
                // trigger a search at every pixel. They become 200 and not 0, because pass 2 still
                // has to find them as image edges.
                for (int yy = y; yy <= y + 1; ++yy)
                    for (int xx = x; xx <= x + 1; ++xx)
                        if (imageEdges[yy * W + xx] == 255) imageEdges[yy * W + xx] = 200;
                float best = -1.0f;
                int box = 0, boy = 0;
                bool empty = true;
                const int ex = x - 7 + t.dx, ey = y - 7 + t.dy;
                // Rows outside the plane cannot be examined, so the patch counts as not empty and
                // takes the normal search.
                if (ey < 0 || ey + 15 >= H) empty = false;
                for (int i = 0; empty && i < 15; ++i)
                    for (int j = 0; j < 15; ++j)
                        if (alignedCad[(ey + i) * W + ex + j] != 0) empty = false;
                // With no CAD material in the whole patch there is nothing to compare. best is put
                // just below the threshold, about 0.79 for 0.8, so the point is booked, and the
                // white edges around it are marked to avoid booking them again.
                if (empty) {
                    best = float(double(mt) - 0.01);
                    for (int yy = y - 7; yy < y + 8; ++yy)
                        for (int xx = x - 7; xx < x + 8; ++xx)
                            if (imageEdges[yy * W + xx] == 255) imageEdges[yy * W + xx] = 200;
                } else {
                    bool compared = false, maskStop = false, stop = false;
                    for (int ox : order) {
                        for (int oy : order) {
                            const int X = x + ox + t.dx, Y = y + oy + t.dy;
                            // A masked CAD position ends the whole search, not just this offset.
                            // An agreement found before it still counts, but with none best stays
                            // -1 and the point is not booked.
                            if (alignedMask[Y * W + X] != 0) {
                                maskStop = true;
                                break;
                            }
                            const bool boundary =
                                cadEdges[Y * W + X] >= 200 && zeroNeighbour(alignedCad, X, Y);
                            // Marks the CAD edges the search has passed over, boundary or not, so
                            // that pass 2 starts only from those no image edge came near.
                            for (int yy = Y - 1; yy <= Y + 1; ++yy)
                                for (int xx = X - 1; xx <= X + 1; ++xx)
                                    if (cadEdges[yy * W + xx] > 200) cadEdges[yy * W + xx] = 200;
                            if (boundary) {
                                compared = true;
                                const float a = patchAgreementPlain(alignedCad, W, H, X - 7, Y - 7,
                                                                    image, W, H, x - 7, y - 7);
                                // A later offset must be better by more than 0.01. After 0.80 a
                                // 0.805 is ignored, so the nearer position wins when agreements
                                // are almost equal.
                                if (double(a) > double(best) + 0.01) best = a, box = ox, boy = oy;
                                if (best > mt) {
                                    stop = true;
                                    break;
                                }
                            }
                        }
                        if (maskStop || stop) break;
                    }
                    // An unmasked search that met no CAD edge gives 0, which is booked as an
                    // unscored suspect.
                    if (!compared && !maskStop) best = 0.0f;
                }
                // Booking needs an agreement below the threshold but not the initial -1, which is
                // left when a mask stopped the search early.
                if (!(best<mt&& double(best)> - 0.01)) {
                    ++x;
                    continue;
                }
                if (full()) return false;
                // The image point is moved into CAD coordinates by the registration, the tile
                // offset and the best shift. A centre of 500, half width 100, x = 120, box = 2 and
                // t.dx = -1 give 521.
                const int cadX = toInt(g.centreX + (x - g.halfWidth) + box + t.dx);
                const int cadY = toInt(g.centreY + (y - g.halfHeight) + boy + t.dy);
                if (!vetoed(cadX, cadY)) book(1, cadX, cadY, x, y, x, y, best);
                // The jump also happens after a veto, so neighbouring pixels of the same edge are
                // not examined again on this row.
                x += 8;
            }
            if (full()) return false;
        }
        return true;
    }

    // The reverse of pass 1: it starts from CAD edges still at 255 and looks for a matching image
    // edge. It needs no mask test of its own, as masked CAD pixels were set to 128 before the
    // passes.
    void pass2() {
        const Registration& g = s.registration;
        for (int y = m + 1; y <= H - m - 1; ++y) {
            int x = m + 1;
            while (x <= W - m - 1) {
                if (cadEdges[y * W + x] != 255) {
                    ++x;
                    continue;
                }
                const TileOffset t = tile(x, y);
                // Handled pixels can be cleared to 0 here, because no later step reads the CAD
                // edges.
                for (int yy = y; yy <= y + 1; ++yy)
                    for (int xx = x; xx <= x + 1; ++xx) cadEdges[yy * W + xx] = 0;
                float best = -1.0f;
                int box = 0, boy = 0;
                bool compared = false, stop = false;
                for (int ox : order) {
                    for (int oy : order) {
                        // The tile offset leads from image to CAD, so it is subtracted on the way
                        // back.
                        const int X = x + ox - t.dx, Y = y + oy - t.dy;
                        if (imageEdges[Y * W + X] >= 200 && zeroNeighbour(image, X, Y)) {
                            compared = true;
                            const float a = patchAgreementPlain(image, W, H, X - 7, Y - 7,
                                                                alignedCad, W, H, x - 7, y - 7);
                            if (double(a) > double(best) + 0.01) best = a, box = ox, boy = oy;
                            if (best > mt) {
                                stop = true;
                                break;
                            }
                        }
                    }
                    if (stop) break;
                }
                if (!compared) best = 0.0f;
                if (!(best<mt&& double(best)> - 0.01)) {
                    ++x;
                    continue;
                }
                if (full()) return;
                // Here the CAD point is the fixed one and the shift goes into the image point: x =
                // 120, box = 2 and t.dx = -1 give imgX = 123.
                const int cadX = toInt(g.centreX + (x - g.halfWidth));
                const int cadY = toInt(g.centreY + (y - g.halfHeight));
                const int imgX = toInt(float(x) + box - float(t.dx));
                const int imgY = toInt(float(y) + boy - float(t.dy));
                if (!vetoed(cadX, cadY)) book(2, cadX, cadY, imgX, imgY, x, y, best);
                x += 8;
            }
            if (full()) return;
        }
    }
};

}  // namespace

// ---- The pieces -------------------------------------------------------------

void binaryCadCopyPlain(const uint8_t* cad, uint8_t* copy, int w, int stride, int h) {
    std::memcpy(copy, cad, size_t(stride) * h);
    // Makes the drawing dark or bright region by region: 150 and 151 become 0, and 160, 170 and
    // 180 become 255. Codes 0, 152 and 255 stay, and any other code takes over the value to its
    // left if that is 0 or 255. The sweep order matters, since that neighbour must be settled
    // first. A row 0 37 37 160 ends as 0 0 0 255.
    for (int y = 0; y < h; ++y)
        for (int x = 1; x < w; ++x) {
            const uint8_t p = px(copy, x, y, stride), q = px(copy, x - 1, y, stride);
            int v = -1;
            if (p == 150 || p == 151)
                v = 0;
            else if (p == 160 || p == 170 || p == 180)
                v = 255;
            else if (p == 152 || p == 0 || p == 255)
                v = -1;
            else if (q == 0)
                v = 0;
            else if (q == 255)
                v = 255;
            if (v >= 0) fillRegion(copy, w, stride, h, x, y, uint8_t(v));
        }
}

double maskedTemplatePlain(const uint8_t* img, const uint8_t* flag, int w, int stride, int h,
                           const uint8_t* tpl, const uint8_t* tmask, int tw, int tstride, int th,
                           int cx, int cy) {
    return coarseScore(img, flag, w, stride, h, tpl, tmask, tw, tstride, th, cx, cy, false);
}

double quadrantsPlain(const uint8_t* img, int w, int stride, int h, const uint8_t* tpl,
                      const uint8_t* tmask, int tmaskStride, int tw, int tstride, int th, int cx,
                      int cy) {
    int x0, y0;
    if (!strictlyInside(w, h, tw, th, cx, cy, x0, y0)) return 0.0;
    // Counts start at 1 so that a quadrant without a sample does not divide by zero.
    int nonZero[4] = {0, 0, 0, 0}, count[4] = {1, 1, 1, 1};
    double sum[4] = {0, 0, 0, 0};
    for (int i = 0; i < th; i += 5)
        for (int j = 0; j < tw; j += 5) {
            if (tmask[i * tmaskStride + j] != 0) continue;
            // The + 1 keeps the index at 0 or 1 for odd sizes too: with tw = 101, j = 100 gives
            // 100 / 51 = 1 and not 2.
            const int q = j / (tw / 2 + 1) + 2 * (i / (th / 2 + 1));
            const int a = px(img, x0 + j, y0 + i, stride), t = tpl[i * tstride + j];
            if (a != 0 || t != 0) nonZero[q] += 1;
            count[q] += 1;
            sum[q] += cube(a, t);
        }
    double s[4];
    int order[4] = {0, 1, 2, 3};
    for (int q = 0; q < 4; ++q) s[q] = 1.0 - (sum[q] / count[q]) / 16581375.0;
    // Quadrants are ranked best first, and equal scores keep their position order.
    std::stable_sort(order, order + 4, [&](int a, int b) { return s[a] > s[b]; });
    int place = 0, kept = 0, moved = 0;
    // Quadrants with fewer than 10 nonzero samples go to the end, where they weigh least however
    // well they match. From 2 0 1 3 with quadrant 2 sparse the order becomes 0 1 3 2. Three
    // decisions are enough, as the fourth place is then settled.
    while (kept + moved < 3) {
        if (nonZero[order[place]] < 10) {
            const int e = order[place];
            for (int k = place; k < 3; ++k) order[k] = order[k + 1];
            order[3] = e;
            ++moved;
        } else {
            ++kept;
            ++place;
        }
    }
    // The best quadrant carries most of the score, so a local defect costs little: with three
    // quadrants at 1 and the last at 0 the result is 0.97.
    return 0.6 * s[order[0]] + 0.3 * s[order[1]] + 0.07 * s[order[2]] + 0.03 * s[order[3]];
}

double cubedDifferencePlain(const uint8_t* img, const uint8_t* mask, int w, int stride, int h,
                            const uint8_t* tpl, int tw, int tstride, int th, int cx, int cy,
                            bool* fewSamples) {
    *fewSamples = false;
    int x0, y0;
    // A placement that does not fit returns 0.0 with fewSamples false, so callers have to
    // recognise it by the score.
    if (!strictlyInside(w, h, tw, th, cx, cy, x0, y0)) return 0.0;
    int count = 1;
    double sum = 0;
    for (int i = 0; i < th; i += 5)
        for (int j = 0; j < tw; j += 5)
            if (px(mask, x0 + j, y0 + i, stride) == 0) {
                sum += cube(px(img, x0 + j, y0 + i, stride), tpl[i * tstride + j]);
                count += 1;
            }
    // count began at 1, so the flag is set for 8 samples or fewer.
    if (count < 10) *fewSamples = true;
    return 1.0 - (sum / count) / 16581375.0;
}

float patchAgreementPlain(const uint8_t* a, int strideA, int heightA, int xa, int ya,
                          const uint8_t* b, int strideB, int heightB, int xb, int yb) {
    // A patch out of vertical range counts as full agreement, so it never raises a suspect.
    // Columns are not checked and remain the caller's duty.
    if (ya < 0 || yb < 0 || ya + 15 >= heightA || yb + 15 >= heightB) return 1.0f;
    // Cuts the corners off the 15 x 15 patch, leaving 201 pixels. One differing pixel therefore
    // lowers the agreement by about 0.005.
    static const int firstColumn[15] = {3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3};
    int total = 0, equal = 0;
    for (int i = 0; i < 15; ++i)
        for (int j = firstColumn[i]; j <= 14 - firstColumn[i]; ++j) {
            ++total;
            if (px(a, xa + j, ya + i, strideA) == px(b, xb + j, yb + i, strideB)) ++equal;
        }
    return float(equal) / float(total);
}

// Sets every nonzero byte to 255, row padding included, and then removes single pixels without a
// 4-neighbour. Removal in place is independent of the sweep order, since a removed pixel had no
// set neighbour whose test could change. Lone pixels on the outermost rows and columns stay.
void cleanImagePlain(uint8_t* img, int w, int stride, int h) {
    for (size_t i = 0; i < size_t(stride) * h; ++i) img[i] = img[i] != 0 ? 255 : 0;
    if (h - 1 > 1)
        for (int y = 1; y <= h - 2; ++y)
            for (int x = 1; x <= w - 2; ++x)
                if (px(img, x, y, stride) != 0 && px(img, x - 1, y, stride) == 0 &&
                    px(img, x + 1, y, stride) == 0 && px(img, x, y - 1, stride) == 0 &&
                    px(img, x, y + 1, stride) == 0)
                    px(img, x, y, stride) = 0;
}

bool specialZonesPlain(const uint8_t* cad, uint8_t* mask, int w, int stride, int h, int r) {
    bool found = false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A zone pixel that an earlier square has already masked paints no square of its own.
            // With r = 2 and code 152 from x = 10 to 20, only 10, 13, 16 and 19 paint, so the mask
            // ends at 21. The result depends on this sweep order.
            if (px(cad, x, y, stride) == 152 && px(mask, x, y, stride) == 0)
                for (int yy = std::max(y - r, 0); yy <= std::min(y + r, h - 1); ++yy)
                    for (int xx = std::max(x - r, 0); xx <= std::min(x + r, w - 1); ++xx)
                        px(mask, xx, yy, stride) = 255;
            // Judged at the moment of the visit: drawing found unmasked here counts even if a
            // later zone covers it.
            if (px(mask, x, y, stride) == 0 && px(cad, x, y, stride) != 0) found = true;
        }
    return found;
}

// ---- The stages ---------------------------------------------------------------

void preparePlain(SuspectSearch& search) {
    const SuspectSearchCall& c = search.call;
    auto& p = search.prepared;
    auto& m = p.maps;
    // The size fields in maps have to be set before this stage, which only fills the planes.
    // Planes 0 and 1 must stay intact until the edge passes have read them.
    p.binaryCad = search.scratch.plane(0);
    binaryCadCopyPlain(c.cad, p.binaryCad, c.cadWidth, c.cadStride, c.cadHeight);
    if (m.cadWidth > 0 && m.cadHeight > 0)
        holeBlocks(p.binaryCad, c.cadWidth, c.cadStride, c.cadHeight, search.scratch.plane(3),
                   search.scratch.fillStack());
    p.packedImage = search.scratch.plane(1);
    for (int y = 0; y < c.imgHeight; ++y)
        for (int x = 0; x < c.imgWidth; ++x)
            p.packedImage[y * c.imgWidth + x] = px(c.img, x, y, c.imgStride) > 0 ? 255 : 0;
    uint8_t* q = p.packedImage;
    const int W = c.imgWidth;
    // Closes single-pixel gaps in the packed image. Rows are imgWidth apart here, whatever the
    // stride of the caller's image.
    for (int y = 1; y < c.imgHeight - 1; ++y)
        for (int x = 1; x < W - 1; ++x)
            if (q[y * W + x] == 0 && q[(y + 1) * W + x] && q[y * W + x - 1] && q[y * W + x + 1] &&
                q[(y - 1) * W + x])
                q[y * W + x] = 255;
    // The four reduced maps lie one after another in plane 2, which has to hold twice the reduced
    // CAD area plus twice the reduced image area.
    m.cad = search.scratch.plane(2);
    m.cadFlags = m.cad + m.cadWidth * m.cadHeight;
    m.image = m.cadFlags + m.cadWidth * m.cadHeight;
    m.imageMask = m.image + m.imageWidth * m.imageHeight;
    imaging::resizeGrayBilinear(m.image, m.imageWidth, m.imageWidth, m.imageHeight, p.packedImage,
                                c.imgWidth, c.imgWidth, c.imgHeight);
    imaging::resizeGrayBilinear(m.cad, m.cadWidth, m.cadWidth, m.cadHeight, p.binaryCad, c.cadWidth,
                                c.cadStride, c.cadHeight);
    imaging::resizeGrayBilinear(m.imageMask, m.imageWidth, m.imageWidth, m.imageHeight, c.imgMask,
                                c.imgWidth, c.imgStride, c.imgHeight);
    // A cell is bright from 51 up, a fifth of 255, so thin structures survive the reduction. Dark
    // becomes 1 and not 0, the value darkBrightBorder looks for.
    for (int i = 0; i < m.cadWidth * m.cadHeight; ++i) m.cad[i] = m.cad[i] < 51 ? 1 : 255;
    darkBrightBorder(m.cad, m.cadWidth, m.cadHeight);
    for (int i = 0; i < m.imageWidth * m.imageHeight; ++i) m.image[i] = m.image[i] < 51 ? 1 : 255;
    darkBrightBorder(m.image, m.imageWidth, m.imageHeight);
    std::memset(m.cadFlags, 0, size_t(m.cadWidth) * m.cadHeight);
    for (int by = 0; by < m.cadHeight; ++by)
        for (int bx = 0; bx < m.cadWidth; ++bx) {
            // Each flag is taken from the top left pixel of its 6 x 6 block, so bx = 10 reads x =
            // 60. The limit keeps the last cells inside the drawing if the map is rounded up.
            const int x = std::min(6 * bx, c.cadWidth - 1), y = std::min(6 * by, c.cadHeight - 1);
            if (px(p.binaryCad, x, y, c.cadStride) == 1) m.cadFlags[by * m.cadWidth + bx] = 255;
            const uint8_t code = px(c.cad, x, y, c.cadStride);
            // Written after the hole flag, so 128 takes precedence. It makes coarseScore compare
            // this cell even where the image mask would exclude it.
            if ((code == 160 || code == 170 || code == 180) &&
                px(c.cadMask, x, y, c.cadStride) == 0)
                m.cadFlags[by * m.cadWidth + bx] = 128;
        }
}

void registerPlain(SuspectSearch& search) {
    const SuspectSearchCall& c = search.call;
    const int vMargin = search.settings.verticalMargin;
    MapOffset coarse;
    int DX = 0, DY = 0;
    if (coarseOffset(search.prepared.maps, search.setCount, vMargin, search.settings.exhaustive,
                     &coarse)) {
        // One reduced cell stands for six pixels. Without a coarse result both offsets stay 0.
        DX = 6 * coarse.dx;
        DY = 6 * coarse.dy;
    }
    // The blur works on copies, because the edge passes need the sharp planes. Plane 3 is free
    // again once the holes have been marked.
    uint8_t* bc = search.scratch.plane(3);
    uint8_t* bi = search.scratch.plane(4);
    std::memcpy(bc, search.prepared.binaryCad, size_t(c.cadStride) * c.cadHeight);
    imaging::boxBlurGray(bc, c.cadWidth, c.cadStride, c.cadHeight, 3);
    std::memcpy(bi, search.prepared.packedImage, size_t(c.imgWidth) * c.imgHeight);
    imaging::boxBlurGray(bi, c.imgWidth, c.imgWidth, c.imgHeight, 3);

    float best = 0;
    // First up to 12 pixels each way in steps of 3, then up to 2 in single steps, which closes the
    // gaps. best carries over, so the second round moves only for a strictly higher score.
    for (auto [range, step] : {std::pair{12, 3}, std::pair{2, 1}}) {
        int bx = 0, by = 0;
        for (int ox = -range; ox <= range; ox += step)
            for (int oy = -range; oy <= range; oy += step) {
                const float s =
                    float(quadrantsPlain(bc, c.cadWidth, c.cadStride, c.cadHeight, bi, c.imgMask,
                                         c.imgStride, c.imgWidth, c.imgWidth, c.imgHeight,
                                         c.cadWidth / 2 + DX + ox, c.cadHeight / 2 + DY + oy));
                if (s > best) best = s, bx = ox, by = oy;
            }
        DX += bx;
        DY += by;
    }
    Registration& r = search.registration;
    int cx = DX + c.cadWidth / 2, cy = DY + c.cadHeight / 2;
    const double hw = r.halfWidth, hh = r.halfHeight;
    // Pushes the placement inside the drawing so that the tile windows find room around it. With
    // half width 100 and cx = 110 the left side would be at 10, so cx becomes 116 and the origin
    // 16.
    if (cx - hw <= 15) cx = toInt(hw + 16);
    if (cy - hh <= vMargin) cy = toInt(vMargin + 1 + hh);
    if (cx + hw >= c.cadWidth - 16) cx = toInt((c.cadWidth - 17) - hw);
    if (cy + hh >= c.cadHeight - vMargin - 1) cy = toInt((c.cadHeight - vMargin - 2) - hh);
    r.centreX = cx;
    r.centreY = cy;
    r.origin[0] = toInt(cx - hw);
    r.origin[1] = toInt(cy - hh);
    // This is the score of the place found by the search, even if the limits above moved the
    // centre afterwards.
    r.score = best;

    const int tileW = c.imgWidth / 5, tileH = c.imgHeight / 5;
    TileOffsetGrid grid{};
    for (int ty = 0; ty < 5; ++ty)
        for (int tx = 0; tx < 5; ++tx) {
            // Each tile overlaps its neighbours by 15 columns and vMargin rows on each side.
            // Clipping shortens the size before it resets the start, as the negative start is the
            // amount to cut.
            int x0 = tx * tileW - 15, tw = tileW + 30, y0 = ty * tileH - vMargin,
                th = tileH + 2 * vMargin;
            if (x0 < 0) tw += x0, x0 = 0;
            if (x0 + tw > c.imgWidth) tw = c.imgWidth - x0;
            if (y0 < 0) th += y0, y0 = 0;
            if (y0 + th > c.imgHeight) th = c.imgHeight - y0;
            // A tile with almost no image content has nothing to align and keeps its initial
            // offset.
            int material = 0;
            for (int y = y0; y < y0 + th; ++y)
                for (int x = x0; x < x0 + tw; ++x) material += bi[y * c.imgWidth + x] != 0;
            if (material < 100) continue;
            // The CAD window is wider than the tile by the search range on both sides. An offset
            // of +15 still fails strictlyInside by one pixel and scores 0.
            const int X0 = std::max(r.origin[0] - 15 + x0, 0);
            const int Y0 = std::max(r.origin[1] + y0 - vMargin, 0);
            int W = tw + 30, H = th + 2 * vMargin;
            if (X0 + W > c.cadWidth) W = c.cadWidth - X0;
            if (Y0 + H > c.cadHeight) H = c.cadHeight - Y0;
            if (W <= 0 || H <= 0) continue;
            float top = 0, low = 999;
            int tdx = 0, tdy = 0;
            for (auto [rx, ry, step] : {std::tuple{15, vMargin, 3}, std::tuple{2, 2, 1}}) {
                int bx = 0, by = 0;
                for (int ox = -rx; ox <= rx; ox += step)
                    for (int oy = -ry; oy <= ry; oy += step) {
                        bool few;
                        // One offset serves the drawing and its mask, so both must share
                        // cadStride.
                        const ptrdiff_t at = ptrdiff_t(Y0) * c.cadStride + X0;
                        const double s = cubedDifferencePlain(
                            bc + at, c.cadMask + at, W, c.cadStride, H, bi + y0 * c.imgWidth + x0,
                            tw, c.imgWidth, th, W / 2 + tdx + ox, H / 2 + tdy + oy, &few);
                        if (few) continue;
                        if (s > top) top = float(s), bx = ox, by = oy;
                        if (s > 1e-5 && s < low) low = float(s);
                    }
                tdx += bx;
                tdy += by;
            }
            // An offset is kept only if the scores differ at all and the best exceeds 0.9.
            // Otherwise a flat or poor match would shift the tile at random.
            if (std::fabs(low - top) > 1e-6 && top > 0.9) grid.tiles[tx + 5 * ty] = {tdx, tdy};
        }
    r.tiles = grid;
    c.origin[0] = r.origin[0];
    c.origin[1] = r.origin[1];
    *c.score = r.score;
    // The tile offsets are optional for the caller, while origin and score are written without a
    // check.
    if (c.tileOffsets) *c.tileOffsets = grid;
}

bool edgePassesPlain(SuspectSearch& search) {
    const SuspectSearchCall& c = search.call;
    const int W = c.imgWidth, H = c.imgHeight;
    const size_t n = size_t(W) * H;
    // Planes of their own, so that the plain stage shares no layout with the library's.
    static thread_local std::vector<uint8_t> planes;
    // The buffer is reused by later calls on the same thread, so the five pointers below hold only
    // until the next call.
    planes.assign(5 * n, 0);
    uint8_t *ac = planes.data(), *am = ac + n, *im = am + n, *ie = im + n, *ce = ie + n;
    imaging::cropGray(search.prepared.binaryCad, c.cadWidth, c.cadStride, c.cadHeight, ac, W, W, H,
                      search.registration.origin[0], search.registration.origin[1]);
    imaging::cropGray(c.cadMask, c.cadWidth, c.cadStride, c.cadHeight, am, W, W, H,
                      search.registration.origin[0], search.registration.origin[1]);
    for (size_t i = 0; i < n; ++i) {
        // Hole pixels marked 1 become 0 here, and code 152 left by the binary copy becomes 255.
        ac[i] = ac[i] <= 128 ? 0 : 255;
        am[i] = am[i] <= 128 ? 0 : 255;
    }
    std::memcpy(im, search.prepared.packedImage, n);
    std::memcpy(ie, im, n);
    std::memcpy(ce, ac, n);
    bool found = false;
    for (int y = 1; y <= H - 2; ++y)
        for (int x = 1; x <= W - 2; ++x) {
            const int i = y * W + x;
            if (ie[i] == 255) {
                // Only unmasked pixels with an empty 4-neighbour stay at 255 as edges. Writing 128
                // during the sweep does not disturb the neighbour tests, which ask only for
                // nonzero.
                if (am[i] != 0 || (ie[i + W] && ie[i - 1] && ie[i + 1] && ie[i - W]))
                    ie[i] = 128;
                else
                    found = true;
            }
            if (ce[i] == 255) {
                if (am[i] != 0 || (ce[i + W] && ce[i - 1] && ce[i + 1] && ce[i - W])) {
                    ce[i] = 128;
                } else {
                    // Marks the CAD edge in the caller's own image. The packed copy was taken
                    // earlier and stays unmarked, but the look-alike test in book reads c.img and
                    // sees these pixels.
                    px(c.img, x, y, c.imgStride) = 128;
                    found = true;
                }
            }
        }
    // False means that neither side has an edge to follow. True says only that the passes ran, not
    // that a suspect was booked.
    if (!found) return false;
    Pass pass{search, W,  H,  search.settings.margin, search.settings.matchThreshold, ac, am, im,
              ie,     ce, {0}};
    for (int k = 1; k <= search.settings.radius; ++k) {
        pass.order.push_back(-k);
        pass.order.push_back(k);
    }
    // Pass 2 depends on the marks pass 1 leaves in the CAD edges, so it must come second. It is
    // skipped if the records are full.
    if (pass.pass1() && !search.records.full()) pass.pass2();
    return true;
}

}  // namespace reference
