// Reads QR codes inside regions of a gray image: per region a ladder of
// tries (half size, full size, then fixed thresholds) that stops at the
// first try that reads a code, and the centre and first three integers of
// the code with the smallest key.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "codereader/gray_decoder.h"
#include "wenlo.h"

namespace wenlo {

// One code read in a region, in pixels of the region.
struct CodeCentre {
    float x, y;
    int32_t num1, num2, num3;
};

// Codes of one region by key num1 * 1000 + num2 (wrapping in 32 bits).
using CodeMap = std::map<int32_t, CodeCentre>;

// The decoder the scanner calls; decodeGrayCodes outside tests.
using CodeDecoder =
    std::function<bool(const uint8_t* image, int width, int stride, int height, bool single,
                       bool tryHarder, std::vector<DecodedCode>* out, int hints)>;

int32_t codeKey(int32_t num1, int32_t num2);

// Decodes the image (at half resolution when halfSize) and adds each QR code
// whose text gives at least two integers to codes, centred at the
// circumcentre of its first three points. A later code with the same key
// replaces an earlier one.
void scanImageForCodes(CodeMap& codes, const uint8_t* image, int width, int stride, int height,
                       bool halfSize, const CodeDecoder& decode = decodeGrayCodes);

// Runs the ladder of tries on one region image; true when a code was read,
// with out the one of smallest key. The image is not changed.
bool scanRegionWithRetries(const uint8_t* image, int width, int stride, int height, CodeCentre* out,
                           const CodeDecoder& decode = decodeGrayCodes);

// The white kept beyond the image when a region reaching further is cut: a
// quiet zone's worth for a code at the image border.
constexpr int kOutsideMargin = 64;

// The part of a region (which must overlap the image) that lies within the
// image grown by kOutsideMargin on every side; the rest could only hold the
// white fill. A region already inside comes back as it is. Where the left or
// top side is cut, the cut is a whole number of pixel pairs, so the margin
// left there is kOutsideMargin or one more.
RoiRect clipRegionToImage(const RoiRect& roi, int width, int height);

// Scans each region of the gray image in order and writes one hit per region
// in which a code was read, packed; returns the number of hits. Regions with
// a size below 1 or wholly outside the image are skipped; the others are
// read as clipped by clipRegionToImage, with hits in image pixels. Expects a
// usable image, at least one region and room for a hit per region.
int scanRegions(const uint8_t* image, int width, int stride, int height, const RoiRect* rois,
                CodeHit* hits, int roiCount, const CodeDecoder& decode = decodeGrayCodes);

}  // namespace wenlo
