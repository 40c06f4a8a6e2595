// Removal of sparse pixels from binary images (non-zero = set): pixels with
// fewer than four set 8-neighbours are peeled away, window by window, so that
// isolated specks and bands narrower than four pixels vanish while wider areas
// lose only their corners.
#pragma once

#include <cstdint>

namespace tarvik {

// Prunes img in place: every interior pixel that, when the scan reaches it, is
// set with fewer than four set neighbours triggers repeated pruning passes over
// the window of up to 40 x 40 pixels around it. Uses 128 as a temporary mark,
// so img must hold no other 128s.
void pruneSparseRegions(uint8_t* img, int width, int stride, int height);

// One pass over the window that starts at win: each pixel inside the window's
// own border that is set with fewer than four set neighbours (all judged on
// the window as it stood at the start of the pass) becomes 0. Reads the
// window's border pixels as neighbours and clears every 128 in the stride x
// height bytes from win. Returns the number of pixels removed.
int pruneSparsePixels(uint8_t* win, int width, int stride, int height);

}  // namespace tarvik
