/*
 * Scores how well a template fits an image at one placement, in two families. The coarse pair adds
 * terms from coarseTerm over every second sample, treating hole flags with a tolerance of one
 * pixel; the masked version takes them from a table and screens 16 samples at a time, while the
 * weighted one goes through the general loop. The full-scale pair averages cubed differences over
 * every fifth sample, either by quadrant or over the whole template. All four first check the
 * placement and return 0.0 if it does not fit, before any pixel is read.
 */
#include "inspection/suspect_search/registration_scores.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/numeric.h"
#include "imaging/box_blur.h"

namespace tarvik {

namespace {

constexpr double kCubeRange = 16581375.0;  // 255^3
constexpr uint8_t kFlagHole = 255, kFlagPadOrLine = 128;

struct Placement {
    int x0 = 0, y0 = 0;
    bool inside = false;
};

Placement place(int w, int h, int tw, int th, int cx, int cy) {
    Placement p;
    // Formed in 64 bits so that an extreme centre cannot overflow; the narrowed corner is
    // meaningful only when `inside` is true. For w = 20, tw = 10 and cx = 15 the corner is 10, and
    // 10 + 10 < 20 fails, so touching the far edge counts as outside.
    const int64_t x0 = int64_t(cx) - tw / 2, y0 = int64_t(cy) - th / 2;
    p.inside = x0 >= 0 && y0 >= 0 && x0 + tw < w && y0 + th < h;
    p.x0 = int(x0);
    p.y0 = int(y0);
    return p;
}

int cubeOfDifference(int a, int b) {
    const int d = std::abs(a - b);
    return d * d * d;
}

// The smallest |v - t| over the 3x3 template neighbourhood of (j, i),
// clipped to the template.
int nearestDifference(int v, const uint8_t* tpl, int tw, int tstride, int th, int j, int i) {
    int best = 255;
    // The sample itself is part of the neighbourhood, so the result is never larger than the plain
    // difference.
    for (int ii = std::max(i - 1, 0); ii <= std::min(i + 1, th - 1); ++ii)
        for (int jj = std::max(j - 1, 0); jj <= std::min(j + 1, tw - 1); ++jj)
            best = std::min(best, std::abs(v - int(tpl[imaging::pixelOffset(jj, ii, tstride)])));
    return best;
}

// One term of the coarse scores.
double coarseTerm(int d, uint8_t flag) {
    double e = static_cast<double>(static_cast<float>(d) / 320.0f);
    // Three squarings make the eighth power, which nearly silences small differences: d = 160
    // gives 0.5 on a hole flag but about 0.0039 elsewhere.
    if (flag != kFlagHole) {
        e *= e;
        e *= e;
        e *= e;
    }
    return e;
}

// The terms of the coarse scores for every difference, as coarseTerm forms them.
struct CoarseTerms {
    double eighthPower[256];  // flags other than 255
    double linear[256];       // flag 255
};

const CoarseTerms& coarseTerms() {
    // Built once, on the first call. Filling it through coarseTerm keeps the table equal to what
    // the general loop computes.
    static const CoarseTerms terms = [] {
        CoarseTerms t;
        for (int d = 0; d < 256; ++d) {
            t.eighthPower[d] = coarseTerm(d, 0);
            t.linear[d] = coarseTerm(d, kFlagHole);
        }
        return t;
    }();
    return terms;
}

// The 16 samples j, j + 2, ..., j + 30 of a coarse row (bit k for j + 2k):
// which add a term (not masked away, and a flag of 255 or a difference not
// 0), which of those lie on a hole flag, and their differences.
struct SampleBlock {
    unsigned terms = 0, holes = 0;
    alignas(16) uint8_t difference[16];
};

inline void screenSamples(const uint8_t* f, const uint8_t* v, const uint8_t* t, const uint8_t* m,
                          SampleBlock* out) {
    // Each 16-bit lane holds two neighbouring bytes, and the mask keeps the lower one, the even
    // sample. All 32 bytes from each pointer are read, so the caller must have them inside the
    // row.
    const __m128i even = _mm_set1_epi16(0x00FF), zero = _mm_setzero_si128();
    __m128i need[2], hole[2], difference[2];
    for (int half = 0; half < 2; ++half) {
        auto lanes = [&](const uint8_t* p) {
            return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * half)),
                                 even);
        };
        const __m128i F = lanes(f), V = lanes(v), T = lanes(t), M = lanes(m);
        const __m128i kept = _mm_or_si128(_mm_cmpeq_epi16(M, zero),
                                          _mm_cmpeq_epi16(F, _mm_set1_epi16(kFlagPadOrLine)));
        hole[half] = _mm_and_si128(kept, _mm_cmpeq_epi16(F, _mm_set1_epi16(kFlagHole)));
        const __m128i differs = _mm_andnot_si128(_mm_cmpeq_epi16(V, T), _mm_set1_epi16(-1));
        // A hole sample is listed even if its own difference is 0; the neighbourhood search then
        // yields 0 and adds nothing.
        need[half] = _mm_and_si128(kept, _mm_or_si128(hole[half], differs));
        // One of the two subtractions is not negative, so the maximum is the absolute difference,
        // at most 255, which the later packing keeps unchanged.
        difference[half] = _mm_max_epi16(_mm_sub_epi16(V, T), _mm_sub_epi16(T, V));
    }
    out->terms = unsigned(_mm_movemask_epi8(_mm_packs_epi16(need[0], need[1])));
    out->holes = unsigned(_mm_movemask_epi8(_mm_packs_epi16(hole[0], hole[1])));
    _mm_store_si128(reinterpret_cast<__m128i*>(out->difference),
                    _mm_packus_epi16(difference[0], difference[1]));
}

// The coarse score with a per-sample mask test and weight.
template <typename Skip, typename Weight>
double coarseScore(const uint8_t* img, const uint8_t* flag, int stride, const uint8_t* tpl, int tw,
                   int tstride, int th, const Placement& at, Skip skip, Weight weight) {
    double sum = 0;
    for (int i = 0; i < th; i += 2) {
        const ptrdiff_t row = imaging::pixelOffset(at.x0, at.y0 + i, stride);
        for (int j = 0; j < tw; j += 2) {
            const uint8_t f = flag[row + j];
            if (skip(j, i, f)) continue;
            const int v = img[row + j];
            int d = std::abs(v - int(tpl[imaging::pixelOffset(j, i, tstride)]));
            if (f == kFlagHole) d = nearestDifference(v, tpl, tw, tstride, th, j, i);
            if (d > 0) sum += weight(j, i, coarseTerm(d, f));
        }
    }
    // The divisor is the full area although about a quarter of it is sampled. A term is at most
    // 255 / 320, so a placement that fits scores above the 0.0 of one that does not.
    return 1.0 - sum / (static_cast<double>(tw) * th);
}

}  // namespace

double scoreMaskedTemplate(const uint8_t* img, const uint8_t* flag, int w, int stride, int h,
                           const uint8_t* tpl, const uint8_t* tmask, int tw, int tstride, int th,
                           int cx, int cy) {
    const Placement at = place(w, h, tw, th, cx, cy);
    if (!at.inside) return 0.0;
    // 16 samples at a time are screened for the ones that add a term, which
    // then add it in sample order.
    const CoarseTerms& terms = coarseTerms();
    double sum = 0;
    for (int i = 0; i < th; i += 2) {
        const ptrdiff_t row = imaging::pixelOffset(at.x0, at.y0 + i, stride);
        const uint8_t* f = flag + row;
        const uint8_t* v = img + row;
        const uint8_t* t = tpl + imaging::pixelOffset(0, i, tstride);
        const uint8_t* m = tmask + imaging::pixelOffset(0, i, tstride);
        auto addHole = [&](int j) {
            const int d = nearestDifference(v[j], tpl, tw, tstride, th, j, i);
            if (d > 0) sum += terms.linear[d];
        };
        int j = 0;
        SampleBlock block;
        for (; j + 32 <= tw; j += 32) {
            screenSamples(f + j, v + j, t + j, m + j, &block);
            // Clearing the lowest set bit each time visits the samples from left to right: bits 1
            // and 3 stand for columns j + 2 and j + 6. The order matters because a floating-point
            // sum depends on it.
            for (unsigned bits = block.terms; bits != 0; bits &= bits - 1) {
                const int k = __builtin_ctz(bits);
                if (block.holes >> k & 1)
                    addHole(j + 2 * k);
                else
                    sum += terms.eighthPower[block.difference[k]];
            }
        }
        // Takes over at a multiple of 32, so the even columns continue without a gap: at tw = 70
        // it handles 64, 66 and 68, by the same tests as the screening.
        for (; j < tw; j += 2) {
            if (m[j] != 0 && f[j] != kFlagPadOrLine) continue;
            if (f[j] == kFlagHole)
                addHole(j);
            else if (v[j] != t[j])
                sum += terms.eighthPower[std::abs(int(v[j]) - int(t[j]))];
        }
    }
    return 1.0 - sum / (static_cast<double>(tw) * th);
}

double scoreWeightedTemplate(const uint8_t* img, const uint8_t* flag, int w, int stride, int h,
                             const uint8_t* tpl, const uint8_t* tmask, int tw, int tstride, int th,
                             int cx, int cy) {
    const Placement at = place(w, h, tw, th, cx, cy);
    if (!at.inside) return 0.0;
    // The blur works in place and the caller's mask is const, so every call blurs a copy of its
    // own, padding bytes included.
    std::vector<uint8_t> soft(tmask, tmask + imaging::imageBytes(tstride, th));
    imaging::boxBlurGray(soft.data(), tw, tstride, th, tw / 10);
    auto m = [&](int j, int i) { return soft[size_t(imaging::pixelOffset(j, i, tstride))]; };
    return coarseScore(
        img, flag, stride, tpl, tw, tstride, th, at,
        [&](int j, int i, uint8_t f) { return m(j, i) == 255 && f != kFlagPadOrLine; },
        [&](int j, int i, double e) { return e * (static_cast<double>(255 - m(j, i)) / 255.0); });
}

double scoreQuadrants(const uint8_t* img, int w, int stride, int h, const uint8_t* tpl,
                      const uint8_t* tmask, int tmaskStride, int tw, int tstride, int th, int cx,
                      int cy) {
    const Placement at = place(w, h, tw, th, cx, cy);
    if (!at.inside) return 0.0;
    int nonZero[4] = {0, 0, 0, 0};
    // Starting at 1 avoids a division by zero. A quadrant with no samples therefore scores a
    // perfect 1.0, and its nonZero of 0 is what sends it behind the populated ones.
    int64_t count[4] = {1, 1, 1, 1};
    double sum[4] = {0, 0, 0, 0};
    // The added 1 keeps both quotients at 0 or 1, so q stays within 0 to 3. At tw = 100 the half
    // is 51: column 50 belongs to the left side and 55 to the right.
    const int halfW = tw / 2 + 1, halfH = th / 2 + 1;
    for (int i = 0; i < th; i += 5) {
        const uint8_t* a = img + imaging::pixelOffset(at.x0, at.y0 + i, stride);
        const uint8_t* t = tpl + imaging::pixelOffset(0, i, tstride);
        const uint8_t* m = tmask + imaging::pixelOffset(0, i, tmaskStride);
        for (int j = 0; j < tw; j += 5) {
            if (m[j] != 0) continue;
            const int q = j / halfW + 2 * (i / halfH);
            nonZero[q] += a[j] != 0 || t[j] != 0;
            count[q] += 1;
            sum[q] += cubeOfDifference(a[j], t[j]);
        }
    }
    struct Entry {
        double s;
        int nonZero;
    };
    Entry e[4];
    for (int q = 0; q < 4; ++q)
        e[q] = {1.0 - (sum[q] / static_cast<double>(count[q])) / kCubeRange, nonZero[q]};
    std::stable_sort(e, e + 4, [](const Entry& a, const Entry& b) { return a.s > b.s; });
    // Sparse quadrants go behind the populated ones.
    for (int place = 0, examined = 0; examined < 3; ++examined) {
        // After a rotation the next entry has moved into the same place, so `place` advances only
        // past a populated one. With the second of A B C D sparse the order becomes A C D B. Three
        // checks are enough, as the remaining entry is then already behind the populated ones
        // examined.
        if (e[place].nonZero < 10) {
            std::rotate(e + place, e + place + 1, e + 4);
        } else {
            ++place;
        }
    }
    return 0.6 * e[0].s + 0.3 * e[1].s + 0.07 * e[2].s + 0.03 * e[3].s;
}

double scoreCubedDifference(const uint8_t* img, const uint8_t* mask, int w, int stride, int h,
                            const uint8_t* tpl, int tw, int tstride, int th, int cx, int cy,
                            bool* fewSamples) {
    *fewSamples = false;
    const Placement at = place(w, h, tw, th, cx, cy);
    if (!at.inside) return 0.0;
    // The extra 1 also dilutes the mean: a single sample differing by 255 scores 0.5, not 0. With
    // every sample masked the score is 1.0, so callers have to read *fewSamples along with it.
    int64_t count = 1;
    double sum = 0;
    for (int i = 0; i < th; i += 5) {
        const ptrdiff_t row = imaging::pixelOffset(at.x0, at.y0 + i, stride);
        const uint8_t* t = tpl + imaging::pixelOffset(0, i, tstride);
        for (int j = 0; j < tw; j += 5) {
            // This mask is indexed like the image, so the samples left out change with the
            // placement.
            if (mask[row + j] != 0) continue;
            sum += cubeOfDifference(img[row + j], t[j]);
            ++count;
        }
    }
    if (count < 10) *fewSamples = true;
    return 1.0 - (sum / static_cast<double>(count)) / kCubeRange;
}

}  // namespace tarvik
