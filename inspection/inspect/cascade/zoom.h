// The cascade's twice-scale planes for the classifiers: the CAD piece and the
// test image at 240x240, the image reduced to the pieces that match the CAD,
// and both planes aligned finely.
#pragma once

#include "inspection/inspect/candidate_state.h"
#include "inspection/inspect/cascade/state.h"
#include "inspection/inspect/inspect_context.h"

namespace tarvik {

// The zoomed CAD plane: the CAD window (the chosen piece) by pixel
// replication, with the doubled bands cleared.
void buildZoomedCadPlane(const InspectContext& context, const CascadeState& state);

// The zoomed image plane: the test image cut again in gray, resized
// bilinearly, moved onto the CAD when the image centre holds no material, and
// made two-level at half its smallest non-zero value, with the doubled bands
// cleared, diagonal gaps closed and only the pieces that match the CAD plane
// kept; then the better of the nine one-pixel offsets of the blurred planes
// moves one onto the other, and the bands widened by it are cleared in both.
// Reads the zoomed CAD plane, the candidate's offsets and the bands, none of
// which the cascade changes after buildZoomedCadPlane. Uses work planes 0
// and 1.
void finishZoomedPlanes(const InspectContext& context, const CandidateState& candidate,
                        const CascadeState& state);

// The zoomed planes, finished when first read: most candidates are decided
// before anything reads them. Finished later, they are the same planes, as
// nothing finishZoomedPlanes reads changes in between; what it leaves in
// work planes 0 and 1 the later steps, and those of the next candidate,
// overwrite before they read.
class LazyZoomedPlanes {
public:
    LazyZoomedPlanes(const InspectContext& context, const CandidateState& candidate,
                     const CascadeState& state)
        : context_(context), candidate_(candidate), state_(state) {}

    // Finishes the planes unless that has been done.
    void ready();

private:
    const InspectContext& context_;
    const CandidateState& candidate_;
    const CascadeState& state_;
    bool ready_ = false;
};

// The diagonal closing of a 240x240 two-level plane, in place: a set pixel
// whose right neighbour is 0 while a diagonal neighbour on the right is set
// across an unset pixel above or below sets its right neighbour.
void closeDiagonalGaps(uint8_t* plane);

}  // namespace tarvik
