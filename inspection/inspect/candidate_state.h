// What the inspection knows about the candidate in hand; read and written by
// the candidate check cascade.
#pragma once

#include <cstdint>

namespace tarvik {

struct CandidateState {
    // The candidate's points as whole pixels; a re-centring moves them.
    int32_t cadX = 0, cadY = 0, imgX = 0, imgY = 0;
    // The cut CAD window held a branched line network (255) before it was
    // made two-level.
    bool hasBranchedLine = false;
    bool centreMaterial = false;  // material in the central 3x3 of the image window
    int32_t dx = 0, dy = 0;       // coarse alignment offset, each in -12..12
    int32_t featureClass = 0;     // FeatureClass
    // Pad background (151) within the 21x21 square at the aligned CAD point.
    bool nearPadBackground = false;
    float score = 0.0f;                  // score of the code to report
    int32_t reportDx = 0, reportDy = 0;  // added to the points in the report
    bool recentred = false;              // re-centred once already

    // The CAD point under the image window's centre is (cadX + ox, cadY + oy):
    // the CAD window moves onto the image when the centre holds material,
    // otherwise the image window moves onto the CAD.
    int32_t ox() const { return centreMaterial ? dx : 0; }
    int32_t oy() const { return centreMaterial ? dy : 0; }
};

}  // namespace tarvik
