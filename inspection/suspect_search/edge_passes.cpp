/*
 * Compares edges of the inspected image and the aligned CAD in both directions and books a suspect
 * where the search finds no good enough match nearby. runEdgePasses cuts and marks the planes,
 * then one runner works on them: pass1 starts from image edges and looks in the CAD, pass2 starts
 * from CAD edges and looks in the image. The order matters, because pass1 lowers the CAD edges its
 * searches touch and pass2 starts only from those still at kEdgeUnhandled. Both passes fill the
 * same record list, and a full list ends the work.
 */
#include "inspection/suspect_search/edge_passes.h"

#include <cstring>

#include "base/numeric.h"
#include "inspection/suspect_search/background_veto.h"
#include "inspection/suspect_search/patch_agreement.h"
#include "inspection/suspect_search/positions.h"
#include "inspection/suspect_search/record_bookkeeping.h"
#include "inspection/suspect_search/stages.h"

namespace tarvik {

namespace {

constexpr int kSkipAfterSuspect = 8;
// Half of the 15 x 15 comparison patch (7 + 1 + 7); the literal 15 in pass1 has to change with it.
constexpr int kPatchHalf = 7;

// The -1 start marks a search that compared nothing; isSuspect rejects it, unlike the 0 set when
// no target qualified.
struct SearchResult {
    float best = -1.0f;
    int box = 0, boy = 0;
};

bool anyNeighbourIsZero(const uint8_t* p, int stride) {
    return p[stride] == 0 || p[-1] == 0 || p[1] == 0 || p[-stride] == 0;
}

// Holds references to the search and the planes, so both must outlive the runner. Targets are
// addressed without clipping: the margin has to cover the search radius, the tile shift and the
// one-pixel neighbourhood around a target.
class EdgePassRunner {
public:
    EdgePassRunner(SuspectSearch& search, const EdgePlanes& planes)
        : s_(search),
          p_(planes),
          w_(planes.width),
          h_(planes.height),
          m_(search.settings.margin),
          threshold_(search.settings.matchThreshold),
          offsets_(searchOffsets(search.settings.radius)),
          tileW_(planes.width / 5),
          tileH_(planes.height / 5) {
        const SuspectSearchCall& c = search.call;
        images_.img = c.img;
        images_.imgStride = c.imgStride;
        images_.imgHeight = c.imgHeight;
        images_.imageEdges = planes.imageEdges;
        images_.width = w_;
        images_.height = h_;
        images_.cad = c.cad;
        images_.cadWidth = c.cadWidth;
        images_.cadStride = c.cadStride;
        images_.cadHeight = c.cadHeight;
    }

    // Returns false when the records filled up.
    bool pass1() {
        // The last start row and column stop one short of the margin's edge because each start
        // marks a 2 x 2 block.
        for (int y = m_; y <= h_ - m_ - 2; ++y) {
            for (int x = m_; (x = nextUnhandled(p_.imageEdges, x, w_ - m_ - 2, y)) >= 0;) {
                const TileOffset t = correctionAt(x, y);
                markBlock(p_.imageEdges, x, y, 2, kEdgeUnhandled, kEdgeHandled);
                SearchResult r;
                if (isPatchEmpty15(p_.alignedCad, w_, h_, x - kPatchHalf + t.dx,
                                   y - kPatchHalf + t.dy)) {
                    // With no CAD material around the shifted position there is nothing to search,
                    // so the agreement is set just under the threshold, for example 0.59 for 0.6,
                    // which counts as a suspect for such a threshold. Marking the whole patch as
                    // handled keeps its other edge pixels from starting searches of their own.
                    r.best = static_cast<float>(static_cast<double>(threshold_) - 0.01);
                    markBlock(p_.imageEdges, x - kPatchHalf, y - kPatchHalf, 15, kEdgeUnhandled,
                              kEdgeHandled);
                } else {
                    r = searchCad(x, y, t);
                }
                if (!isSuspect(r.best)) {
                    ++x;
                    continue;
                }
                if (s_.records.full()) return false;
                const Registration& g = s_.registration;
                Suspect sus;
                sus.pass = 1;
                // Plane coordinates become CAD coordinates through the registered centre, then the
                // found offset and tile shift are added: centre 500, half width 100, x 120, offset
                // -2 and shift 1 give 519.
                sus.cadX = truncatedPosition(g.centreX + (x - g.halfWidth) + r.box + t.dx);
                sus.cadY = truncatedPosition(g.centreY + (y - g.halfHeight) + r.boy + t.dy);
                sus.imgX = x;
                sus.imgY = y;
                handle(sus, x, y, r.best);
                // The skip applies to vetoed suspects too, since handle does not report whether it
                // booked anything.
                x += kSkipAfterSuspect;
            }
            if (s_.records.full()) return false;
        }
        return true;
    }

    void pass2() {
        for (int y = m_ + 1; y <= h_ - m_ - 1; ++y) {
            for (int x = m_ + 1; (x = nextUnhandled(p_.cadEdges, x, w_ - m_ - 1, y)) >= 0;) {
                const TileOffset t = correctionAt(x, y);
                // Clearing to 0 whatever the old value is possible here because pass2 reads this
                // plane only to find its starts; its targets come from the image planes.
                markBlock(p_.cadEdges, x, y, 2, -1, 0);
                const SearchResult r = searchImage(x, y, t);
                if (!isSuspect(r.best)) {
                    ++x;
                    continue;
                }
                if (s_.records.full()) return;
                const Registration& g = s_.registration;
                Suspect sus;
                sus.pass = 2;
                sus.cadX = truncatedPosition(g.centreX + (x - g.halfWidth));
                sus.cadY = truncatedPosition(g.centreY + (y - g.halfHeight));
                // The tile shift leads from image to CAD, so it is subtracted on the way back,
                // just as searchImage does for its targets.
                sus.imgX =
                    truncatedPosition(static_cast<float>(x) + r.box - static_cast<float>(t.dx));
                sus.imgY =
                    truncatedPosition(static_cast<float>(y) + r.boy - static_cast<float>(t.dy));
                handle(sus, x, y, r.best);
                x += kSkipAfterSuspect;
            }
            if (s_.records.full()) return;
        }
    }

private:
    ptrdiff_t at(int x, int y) const { return imaging::pixelOffset(x, y, w_); }

    // The first column from x to last of row y holding an unhandled edge, or -1.
    int nextUnhandled(const uint8_t* plane, int x, int last, int y) const {
        // This test must come first: a negative length would turn into a huge size_t for memchr.
        if (x > last) return -1;
        const uint8_t* row = plane + at(0, y);
        const void* hit = std::memchr(row + x, kEdgeUnhandled, size_t(last - x + 1));
        return hit ? int(static_cast<const uint8_t*>(hit) - row) : -1;
    }

    TileOffset correctionAt(int x, int y) const {
        // Tiles are stored row by row, five to a row: on a 500 x 500 plane, (250, 120) falls in
        // column 2 of row 1, which is tile 7.
        return s_.registration.tiles.tiles[x / tileW_ + 5 * (y / tileH_)];
    }

    // The lower bound screens out the -1 of a search that met a masked target before any
    // comparison; an agreement equal to the threshold is no suspect.
    bool isSuspect(float best) const { return best<threshold_&& static_cast<double>(best)> - 0.01; }

    // Sets the pixels of the n x n block at (x, y) that hold `from` (any
    // value when from is -1) to `to`.
    void markBlock(uint8_t* plane, int x, int y, int n, int from, uint8_t to) const {
        for (int yy = y; yy < y + n; ++yy)
            for (int xx = x; xx < x + n; ++xx) {
                uint8_t& v = plane[at(xx, yy)];
                if (from < 0 || v == from) v = to;
            }
    }

    void handle(Suspect& sus, int x, int y, float best) {
        sus.x = x;
        sus.y = y;
        sus.best = best;
        const SuspectSearchSettings& st = s_.settings;
        const SuspectSearchCall& c = s_.call;
        // The veto looks at the full CAD around cadX and cadY, so the caller must have set both
        // before calling handle.
        if (isVetoedByBackground(c.cad, c.cadWidth, c.cadStride, c.cadHeight, sus.cadX, sus.cadY,
                                 st.vetoHalfSize, st.vetoOnPadBackground))
            return;
        bookSuspect(sus, st, images_, s_.records);
    }

    // Offers agreement a at offset (ox, oy); returns true when the search
    // may stop.
    bool offer(SearchResult& r, float a, int ox, int oy) const {
        // A new offset must win by more than 0.01, so near ties stay with the one tried earlier:
        // after 0.80, 0.805 is ignored and 0.82 is taken.
        if (static_cast<double>(a) > static_cast<double>(r.best) + 0.01) {
            r.best = a;
            r.box = ox;
            r.boy = oy;
        }
        return r.best > threshold_;
    }

    SearchResult searchCad(int x, int y, TileOffset t) {
        SearchResult r;
        bool compared = false;
        for (const auto& [ox, oy] : offsets_) {
            const int X = x + ox + t.dx, Y = y + oy + t.dy;
            const ptrdiff_t target = at(X, Y);
            // A masked target ends the search as it stands.
            if (p_.alignedMask[target] != 0) return r;
            const bool boundary = p_.cadEdges[target] >= kEdgeHandled &&
                                  anyNeighbourIsZero(p_.alignedCad + target, w_);
            // Lowering to kEdgeHandled instead of 0 stops pass2 from starting at these pixels but
            // keeps them valid as targets for later pass1 searches. It happens before the boundary
            // test, so targets that are not compared are covered as well.
            for (int yy = Y - 1; yy <= Y + 1; ++yy)
                for (int xx = X - 1; xx <= X + 1; ++xx) {
                    uint8_t& v = p_.cadEdges[at(xx, yy)];
                    if (v > kEdgeHandled) v = kEdgeHandled;
                }
            if (!boundary) continue;
            compared = true;
            const float a =
                measurePatchAgreement(p_.alignedCad, w_, h_, X - kPatchHalf, Y - kPatchHalf,
                                      p_.image, w_, h_, x - kPatchHalf, y - kPatchHalf);
            if (offer(r, a, ox, oy)) return r;
        }
        // No CAD boundary in reach counts as zero agreement, which is a suspect under any positive
        // threshold.
        if (!compared) r.best = 0.0f;
        return r;
    }

    SearchResult searchImage(int x, int y, TileOffset t) const {
        SearchResult r;
        bool compared = false;
        for (const auto& [ox, oy] : offsets_) {
            const int X = x + ox - t.dx, Y = y + oy - t.dy;
            const ptrdiff_t target = at(X, Y);
            // Edges that pass1 has marked as handled still qualify as targets; only values below
            // kEdgeHandled are left out.
            if (p_.imageEdges[target] < kEdgeHandled || !anyNeighbourIsZero(p_.image + target, w_))
                continue;
            compared = true;
            const float a =
                measurePatchAgreement(p_.image, w_, h_, X - kPatchHalf, Y - kPatchHalf,
                                      p_.alignedCad, w_, h_, x - kPatchHalf, y - kPatchHalf);
            if (offer(r, a, ox, oy)) return r;
        }
        if (!compared) r.best = 0.0f;
        return r;
    }

    SuspectSearch& s_;
    const EdgePlanes& p_;
    const int w_, h_, m_;
    const float threshold_;
    const std::vector<std::pair<int, int>> offsets_;
    const int tileW_, tileH_;
    BookkeepingImages images_;
};

}  // namespace

// Radius 2 gives the order 0, -1, 1, -2, 2 on each axis and 25 pairs, starting with (0, 0), (0,
// -1), (0, 1). The order decides near ties and how early a search can stop; a radius of 0 or less
// leaves only (0, 0).
std::vector<std::pair<int, int>> searchOffsets(int radius) {
    std::vector<int> order{0};
    for (int k = 1; k <= radius; ++k) {
        order.push_back(-k);
        order.push_back(k);
    }
    std::vector<std::pair<int, int>> offsets;
    for (int ox : order)
        for (int oy : order) offsets.emplace_back(ox, oy);
    return offsets;
}

void runBothPasses(SuspectSearch& search, const EdgePlanes& planes) {
    EdgePassRunner runner(search, planes);
    if (runner.pass1() && !search.records.full()) runner.pass2();
}

bool runEdgePasses(SuspectSearch& search) {
    const EdgePlanes planes = cutEdgePlanes(search);
    // False means that edge marking failed and neither pass ran; a record list that filled up
    // still returns true.
    if (!markEdges(planes, search.call.img, search.call.imgStride)) return false;
    runBothPasses(search, planes);
    return true;
}

}  // namespace tarvik
