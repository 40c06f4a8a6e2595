// The code reader's only contact with zxing: decodes the codes of an 8-bit
// gray image into plain records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wenlo {

struct CodePoint {
    float x, y;
};

struct DecodedCode {
    std::string text;
    std::string formatName;  // from formatNameTable; empty for a symbology outside it
    // For a QR code: the symbol's bottom-left, top-left, top-right and
    // bottom-right corners, in pixels of the decoded image.
    std::vector<CodePoint> points;
};

// Decodes the gray image (stride in bytes; only read) with the symbologies
// admitted by hints (0 admits all), one code when single is set and every
// code otherwise. Mirror-image QR codes are read too. out is cleared first;
// returns true when at least one code was read. A decoding failure of any
// kind is reported as no code.
bool decodeGrayCodes(const uint8_t* image, int width, int stride, int height, bool single,
                     bool tryHarder, std::vector<DecodedCode>* out, int hints);

}  // namespace wenlo
