// Repair of the line features of a CAD reference image: branched line
// networks are recoded from the line code to 255, a value the inspection does
// not treat as a line.
#pragma once

#include <cstdint>
#include <vector>

namespace tarvik {

// The skeleton end points met in one labelled line component.
struct LineEnds {
    int32_t count = 0;            // ends that lie far enough from every end stored before them
    int32_t firstX = 0, firstY = 0;  // the first end met, at half resolution
    std::vector<int32_t> points;  // every end met, as x, y pairs in the order met
};

// Looks at the line areas at half resolution, thins them to skeletons and
// recodes, in place, every 4-connected region of line pixels whose skeleton
// component has four or more ends at least 50 half-resolution pixels apart.
// Does nothing when width or height is below 4. Expects a CAD that
// isCorrectableCad accepts.
void correctInvalidLines(uint8_t* cad, int width, int stride, int height);

}  // namespace tarvik
