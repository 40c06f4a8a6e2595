/*
 * Turns what earlier stages left in the run (skeleton direction and border flags, pending code and
 * void marker) into a yes or no and a closing code.
 */
#include "inspection/inspect/first_classifier/decisions.h"

#include "inspection/records.h"

namespace tarvik {

bool borderTestHits(const FirstClassifierRun& run) {
    const InnerBorderFlags& f = run.border;
    if (run.horizontal && !run.vertical) return f.top || f.bottom;
    if (run.vertical && !run.horizontal) return f.left || f.right;
    if (run.horizontal) return false;
    // Rows grow downwards, so a skeleton at +45 degrees runs from top left to bottom right.
    if (run.angle > 0.0f) return f.topLeft || f.bottomRight;
    if (run.angle < 0.0f) return f.bottomLeft || f.topRight;
    return false;
}

int32_t finalDecision(const FirstClassifierRun& run) {
    if (run.pendingCode != 0) return run.pendingCode;
    if (run.hasVoid()) {
        run.setScore(run.voidMarker);
        return kFlawEnclosedVoid;
    }
    return 0;
}

}  // namespace tarvik
