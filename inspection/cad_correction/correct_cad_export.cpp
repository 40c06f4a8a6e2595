// The extern "C" entry of the CAD pad correction.
#include "base/guarded_call.h"
#include "inspection/cad_correction/pad_correction.h"
#include "tarvik.h"

extern "C" TARVIK_API void correctCAD(uint8_t* cad, int width, int stride, int height) {
    imaging::guardedCall([&] { tarvik::correctPadAreas(cad, width, stride, height); });
}
