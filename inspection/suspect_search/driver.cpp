/*
 * Runs one search from the argument check to the final record count, leaving early with 0 when
 * there is nothing to compare. The order of the stages matters: the masks are adjusted before
 * material is counted, and the edge passes read the planes and the origin that the two stages
 * before them leave in the SuspectSearch object.
 */
#include "inspection/suspect_search/driver.h"

#include "inspection/gpu_gate.h"
#include "inspection/suspect_search/deduplication.h"
#include "inspection/suspect_search/image_cleaning.h"
#include "inspection/suspect_search/material_count.h"
#include "inspection/suspect_search/search_state.h"
#include "inspection/suspect_search/settings.h"
#include "inspection/suspect_search/special_zones.h"

namespace tarvik {

namespace {

// An image that holds rows can be walked with its stride.
bool usableGeometry(int width, int stride, int height) {
    // Without rows no pixel is ever addressed, so the stride does not matter.
    return height < 1 || (stride >= 0 && stride >= width);
}

bool isUsableSearchCall(const SuspectSearchCall& call) {
    if (!call.cad || !call.cadMask || !call.img || !call.imgMask || !call.origin || !call.score ||
        !call.records)
        return false;
    return usableGeometry(call.cadWidth, call.cadStride, call.cadHeight) &&
           usableGeometry(call.imgWidth, call.imgStride, call.imgHeight);
}

}  // namespace

int runSuspectSearch(const SuspectSearchCall& call, const SuspectSearchStages& stages) {
    if (!isUsableSearchCall(call)) return 0;

    // This happens before the remaining early exits, so a result of 0 can still leave the caller's
    // image changed.
    cleanInspectedImage(call.img, call.imgWidth, call.imgStride, call.imgHeight);
    stages.shrinkImageMask(call.img, call.imgMask, call.imgWidth, call.imgStride, call.imgHeight);
    const SuspectSearchSettings settings = deriveSearchSettings(call);
    // Nothing here uses the GPU; the first search sets it up for the other exports.
    setUpGpuOnce();

    if (call.cadHeight < 1) return 0;
    if (!maskSpecialZonesAndFindMaterial(call.cad, call.cadMask, call.cadWidth, call.cadStride,
                                         call.cadHeight, settings.radius))
        return 0;
    const MaterialCount material = countUnmaskedMaterial(
        call.img, call.imgMask, call.imgWidth, call.imgStride, call.imgHeight, settings.margin);
    if (!material.enough) return 0;

    // The scratch belongs to this object, so it is built only once the early exits are past.
    SuspectSearch search(call, settings, material.whole);
    stages.preparePlanes(search);
    stages.registerImage(search);
    // False means that no unmasked edge was found in either plane.
    if (!stages.runEdgePasses(search)) return 0;
    const int count = search.records.size();
    if (count < 1) return count;
    return removeCloseDuplicates(search.records.data(), count);
}

}  // namespace tarvik
