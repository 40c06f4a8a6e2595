/*
 * Finds the even shift, up to 12 pixels on each axis, at which the blurred CAD window best matches
 * the blurred image window. All blurring happens on copies in scratch windows 0 to 2, whose
 * earlier contents are lost.
 */
#include "inspection/inspect/coarse_alignment.h"

#include <cstring>

#include "imaging/box_blur.h"
#include "imaging/template_match.h"
#include "inspection/inspect/windows/geometry.h"
#include "inspection/inspect/windows/window_edits.h"
#include "inspection/inspect/windows/window_tests.h"

namespace tarvik {

namespace {

constexpr int kN = kWindowSide;

// Columns (or rows) of the mask to clear when the window around p reaches
// past either edge of a test-image side of the given length; the far edge
// wins when both hold.
int overhang(int p, int length) {
    // With length 1000, p = 950 exceeds 939 and gives 11, while p = 50 gives 10.
    if (p > length - (kWindowCentre + 1)) return p - length + kWindowCentre + 1;
    if (p < kWindowCentre) return kWindowCentre - p;
    return 0;
}

}  // namespace

void alignCoarsely(InspectWorkMemory& memory, int imgWidth, int imgHeight,
                   CandidateState& candidate) {
    uint8_t* image = memory.scratchWindow(0);
    uint8_t* cad = memory.scratchWindow(1);
    uint8_t* mask = memory.scratchWindow(2);
    std::memcpy(cad, memory.cadWindow(), kWindowBytes);
    std::memcpy(image, memory.imageWindow(), kWindowBytes);
    imaging::boxBlur3Gray(cad, kN, kN, kN, 1.0f);
    imaging::boxBlur3Gray(image, kN, kN, kN, 1.0f);
    // Copied after the first blur, so the mask is a blur of the already blurred CAD.
    std::memcpy(mask, cad, kWindowBytes);
    imaging::boxBlurGray(mask, kN, kN, kN, 10);

    const int x = candidate.imgX, y = candidate.imgY;
    if (x < kWindowCentre || y < kWindowCentre || x > imgWidth - (kWindowCentre + 1) ||
        y > imgHeight - (kWindowCentre + 1))
        clearWindowBorder(mask, kN, overhang(x, imgWidth), overhang(y, imgHeight));

    // Reset before the early return, so an empty CAD window leaves no old offset behind.
    candidate.dx = 0;
    candidate.dy = 0;
    if (isWindowEmpty(cad)) return;
    const imaging::TemplatePlacements placements(image, kN, kN, kN, cad, kN, kN, kN, 3, mask);
    float best = 0.0f;
    for (int centreX = 72; centreX >= 48; centreX -= 2) {
        for (int centreY = 72; centreY >= 48; centreY -= 2) {
            const float s = placements.score(centreX, centreY, true, true);
            // On equal scores the placement visited first stays, which is the one with the larger
            // centre.
            if (s > best) {
                best = s;
                // The offset is opposite in sign to the placement: a best match at centreX 66
                // gives dx = -6.
                candidate.dx = kWindowCentre - centreX;
                candidate.dy = kWindowCentre - centreY;
            }
        }
    }
}

}  // namespace tarvik
