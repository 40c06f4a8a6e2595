// The background-code veto of the edge passes: a suspect whose CAD
// neighbourhood, sampled every second row and column within vetoHalfSize,
// holds code 150 (or 151 when asked) is not recorded.
#pragma once

#include <cstdint>

namespace tarvik {

// Samples rows cadY - V, cadY - V + 2, ... <= cadY + V and the columns
// likewise, leaving out those outside the CAD; V < 0 samples nothing.
bool isVetoedByBackground(const uint8_t* cad, int cadWidth, int cadStride, int cadHeight, int cadX,
                          int cadY, int vetoHalfSize, bool vetoOnPadBackground);

}  // namespace tarvik
