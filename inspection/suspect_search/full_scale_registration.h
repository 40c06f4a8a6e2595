// The full-scale refinement of the registration: the blurred image slides
// around the coarse position over the blurred CAD image, scored by
// quadrants; the centre it finds is clamped into the CAD.
#pragma once

#include <cstdint>

#include "inspection/suspect_search/sampled_scores.h"
#include "inspection/suspect_search/search_state.h"

namespace tarvik {

// Blurred copies of the binary CAD copy and of the packed image copy (box
// radius 3), in CAD and image geometry, and the blurred CAD and the CAD mask
// split into every fifth column for the sampled scores.
struct BlurredImages {
    const uint8_t* cad = nullptr;    // cadWidth x cadHeight, stride cadStride
    const uint8_t* image = nullptr;  // imgWidth x imgHeight, stride imgWidth
    FifthColumns cadColumns, maskColumns;
};

BlurredImages blurForRegistration(const SuspectSearch& search, uint8_t* cadPlane,
                                  uint8_t* imagePlane);

// Searches (range 12, step 3) then (range 2, step 1) around the CAD centre
// moved by (DX, DY), clamps the centre and fills centre, origin and score of
// *out (halfWidth and halfHeight are read from it).
void refineAtFullScale(const SuspectSearch& search, const BlurredImages& blurred, int DX, int DY,
                       Registration* out);

// The clamps alone: moves the centre so that the image keeps 16 columns and
// vMargin + 1 rows to the CAD's edges; a later clamp wins where the image
// does not fit between two.
void clampCentre(int cadWidth, int cadHeight, int verticalMargin, Registration* r);

}  // namespace tarvik
