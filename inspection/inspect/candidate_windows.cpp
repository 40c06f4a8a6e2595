/*
 * Turns a candidate's two points into the inputs of the cascade. prepareCandidateWindows is the
 * entry: it cuts the two-level CAD and image windows into the shared work memory, lets
 * alignCoarsely work on them, and then looks up the CAD codes around the candidate. Results go to
 * the work memory and to CandidateState, so a later call overwrites the windows of the one before.
 * The order matters, because the last lookup needs both the centre flag and the alignment offset.
 */
#include "inspection/inspect/candidate_windows.h"

#include <cstring>

#include "base/numeric.h"
#include "imaging/crops.h"
#include "inspection/inspect/coarse_alignment.h"
#include "inspection/inspect/windows/cad_lookups.h"
#include "inspection/records.h"

namespace tarvik {

namespace {

constexpr int kN = kWindowSide;

// Cuts the CAD window and makes it two-level: background (0, 150, 151)
// becomes 0, every other code 255. Returns whether it held a branched line
// network (255) before.
bool cutCadWindow(const InspectCall& call, uint8_t* window, int cadX, int cadY) {
    std::memset(window, 0, kWindowBytes);
    imaging::cropGray(call.cad, call.cadWidth, call.cadStride, call.cadHeight, window, kN, kN, kN,
                      cadX - kWindowCentre, cadY - kWindowCentre);
    // Byte-wide ors and a non-short-circuit test, so that the loop vectorises.
    uint8_t hasBranchedLine = 0;
    // The 255 test has to read the code before the pixel is overwritten: afterwards a branched
    // line and any other non-background code are both 255 and can't be told apart.
    for (int i = 0; i < kWindowBytes; ++i) {
        const uint8_t v = window[i];
        hasBranchedLine |= uint8_t(v == kCadBranchedLine);
        const bool background = (v == kCadEmpty) | (v == kCadBackground) | (v == kCadPadBackground);
        window[i] = background ? 0 : 255;
    }
    return hasBranchedLine != 0;
}

// Cuts the raw image window, two-level, and copies it into the image window.
void cutImageWindows(const InspectCall& call, uint8_t* raw, uint8_t* image, int imgX, int imgY) {
    std::memset(raw, 0, kWindowBytes);
    imaging::cropGray(call.img, call.imgWidth, call.imgStride, call.imgHeight, raw, kN, kN, kN,
                      imgX - kWindowCentre, imgY - kWindowCentre);
    for (int i = 0; i < kWindowBytes; ++i) raw[i] = raw[i] != 0 ? 255 : 0;
    // The raw window keeps the unaligned cut, so that runClearanceStep can start again from it
    // after other steps have worked on the image window.
    std::memcpy(image, raw, kWindowBytes);
}

bool centreHoldsMaterial(const uint8_t* window) {
    for (int y = kWindowCentre - 1; y <= kWindowCentre + 1; ++y)
        for (int x = kWindowCentre - 1; x <= kWindowCentre + 1; ++x)
            if (window[y * kN + x] != 0) return true;
    return false;
}

// Whether a CAD pixel of the 21x21 square around (x, y), clipped, is pad
// background (151).
bool padBackgroundNear(const InspectCall& call, int x, int y) {
    // Clipping keeps the scan inside the CAD: with x = 4 the columns are 0..14. A point far
    // outside gives an empty range, for example x = -20 gives 0..-10, so the loops don't run and
    // the answer is false.
    const int x0 = x - 10 < 0 ? 0 : x - 10;
    const int x1 = x + 10 > call.cadWidth - 1 ? call.cadWidth - 1 : x + 10;
    const int y0 = y - 10 < 0 ? 0 : y - 10;
    const int y1 = y + 10 > call.cadHeight - 1 ? call.cadHeight - 1 : y + 10;
    for (int row = y0; row <= y1; ++row) {
        const uint8_t* line = call.cad + imaging::pixelOffset(0, row, call.cadStride);
        for (int col = x0; col <= x1; ++col)
            if (line[col] == kCadPadBackground) return true;
    }
    return false;
}

}  // namespace

void prepareCandidateWindows(const InspectContext& context, CandidateState& candidate) {
    const InspectCall& call = context.call;
    InspectWorkMemory& memory = context.memory;

    candidate.hasBranchedLine =
        cutCadWindow(call, memory.cadWindow(), candidate.cadX, candidate.cadY);
    cutImageWindows(call, memory.rawImageWindow(), memory.imageWindow(), candidate.imgX,
                    candidate.imgY);
    // ox() and oy() depend on this flag: with dx = 3 the CAD point used below is cadX + 3 when it
    // is set and plain cadX when it is not.
    candidate.centreMaterial = centreHoldsMaterial(memory.imageWindow());
    // The score and report offset are reset on each call, but `recentred` is left alone, so a
    // candidate that starts again still counts as re-centred.
    candidate.score = 0.0f;
    candidate.reportDx = 0;
    candidate.reportDy = 0;

    alignCoarsely(memory, call.imgWidth, call.imgHeight, candidate);

    // The class is taken at the candidate's own CAD point, without the alignment offset, unlike
    // the pad background search after it.
    candidate.featureClass = cadClassAt(call.cad, call.cadWidth, call.cadStride, call.cadHeight,
                                        candidate.cadX, candidate.cadY, true);
    // Assigned even when the checks are off, so the flag becomes false and no earlier value
    // survives; the square is then not scanned.
    candidate.nearPadBackground =
        call.padBackgroundChecks &&
        padBackgroundNear(call, candidate.cadX + candidate.ox(), candidate.cadY + candidate.oy());
}

}  // namespace tarvik
