// Exports of the CAD line and pad corrections.
#include "base/guarded_call.h"
#include "inspection/cad_correction/correctable_cad.h"
#include "inspection/cad_correction/line_correction.h"
#include "inspection/cad_correction/pad_correction.h"
#include "tarvik.h"

extern "C" TARVIK_API void correctInvalidLines(uint8_t* cad, int width, int stride, int height) {
    imaging::guardedCall([&] {
        // A refused CAD returns with no byte changed; the check also covers the sides, which must
        // fit the fills' int16 coordinates.
        if (!tarvik::isCorrectableCad(cad, width, stride, height)) return;
        tarvik::correctInvalidLines(cad, width, stride, height);
    });
}

extern "C" TARVIK_API void correctCAD(uint8_t* cad, int width, int stride, int height) {
    imaging::guardedCall([&] {
        // Must come first: correctPadAreas copies stride x height bytes and sizes its fill stack
        // without testing its arguments.
        if (!tarvik::isCorrectableCad(cad, width, stride, height)) return;
        tarvik::correctPadAreas(cad, width, stride, height);
    });
}
