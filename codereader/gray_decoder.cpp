#include "codereader/gray_decoder.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <array>
#include <climits>
#include <exception>

#include "base/numeric.h"
#include "codereader/format_names.h"

namespace wenlo {

namespace {

using ZXing::BarcodeFormat;

// zxing's symbology for each value of formatNameTable; UPC_EAN_EXTENSION has
// none of its own (add-on symbols are read with their EAN/UPC code).
constexpr std::array<BarcodeFormat, kFormatCount + 1> kZxingFormats = {
    BarcodeFormat::None,       BarcodeFormat::Aztec,    BarcodeFormat::Codabar,
    BarcodeFormat::Code39,     BarcodeFormat::Code93,   BarcodeFormat::Code128,
    BarcodeFormat::DataMatrix, BarcodeFormat::EAN8,     BarcodeFormat::EAN13,
    BarcodeFormat::ITF,        BarcodeFormat::MaxiCode, BarcodeFormat::PDF417,
    BarcodeFormat::QRCode,     BarcodeFormat::DataBar,  BarcodeFormat::DataBarExpanded,
    BarcodeFormat::UPCA,       BarcodeFormat::UPCE,     BarcodeFormat::None};

ZXing::BarcodeFormats formatsForHints(int hints) {
    ZXing::BarcodeFormats formats;
    for (int value = 1; value <= kFormatCount; ++value)
        if ((hints >> value) & 1) formats |= kZxingFormats[value];
    return formats;
}

std::string formatNameOf(BarcodeFormat format) {
    for (int value = 1; value <= kFormatCount; ++value)
        if (kZxingFormats[value] == format) return std::string(formatNameTable[value]);
    return {};
}

// A code in the frame of the image passed in, corners in zxing's order
// top-left, top-right, bottom-right, bottom-left.
struct Found {
    const ZXing::Result* result;
    std::array<ZXing::PointI, 4> corners;
};

std::array<ZXing::PointI, 4> cornersOf(const ZXing::Result& result, bool transposed) {
    std::array<ZXing::PointI, 4> corners;
    for (int i = 0; i < 4; ++i) {
        const ZXing::PointI p = result.position()[i];
        corners[i] = transposed ? ZXing::PointI{p.y, p.x} : p;
    }
    return corners;
}

// True when the code found in the transposed pass is one the first pass read:
// the same text, centred within the first one's bounding box.
bool alreadyRead(const std::vector<Found>& found, size_t firstPassCount, const Found& candidate) {
    long cx = 0, cy = 0;
    for (const auto& p : candidate.corners) cx += p.x, cy += p.y;
    for (size_t i = 0; i < firstPassCount; ++i) {
        const auto& corners = found[i].corners;
        long minX = LONG_MAX, maxX = LONG_MIN, minY = LONG_MAX, maxY = LONG_MIN;
        for (const auto& p : corners) {
            minX = std::min<long>(minX, p.x), maxX = std::max<long>(maxX, p.x);
            minY = std::min<long>(minY, p.y), maxY = std::max<long>(maxY, p.y);
        }
        if (cx < 4 * minX || cx > 4 * maxX || cy < 4 * minY || cy > 4 * maxY) continue;
        if (found[i].result->text() == candidate.result->text()) return true;
    }
    return false;
}

ZXing::Results read(const ZXing::ImageView& view, const ZXing::DecodeHints& hints, bool single) {
    ZXing::Results results;
    if (single)
        results.push_back(ZXing::ReadBarcode(view, hints));
    else
        results = ZXing::ReadBarcodes(view, hints);
    results.erase(std::remove_if(results.begin(), results.end(),
                                 [](const ZXing::Result& r) { return !r.isValid(); }),
                  results.end());
    return results;
}

DecodedCode toDecodedCode(const Found& found) {
    DecodedCode code;
    code.text = found.result->text();
    code.formatName = formatNameOf(found.result->format());
    // bottom-left, top-left, top-right, bottom-right: for a QR code the first
    // three stand where its finder patterns are.
    for (int i : {3, 0, 1, 2})
        code.points.push_back(
            {static_cast<float>(found.corners[i].x), static_cast<float>(found.corners[i].y)});
    return code;
}

}  // namespace

bool decodeGrayCodes(const uint8_t* image, int width, int stride, int height, bool single,
                     bool tryHarder, std::vector<DecodedCode>* out, int hints) {
    if (out == nullptr) return false;
    out->clear();
    if (image == nullptr || width < 1 || height < 1 || stride < width) return false;
    // zxing addresses pixels with int offsets.
    if (imaging::imageBytes(stride, height) > static_cast<size_t>(INT_MAX)) return false;
    if (hints == 0) hints = kAllFormatHints;
    const ZXing::BarcodeFormats formats = formatsForHints(hints);
    // An empty format set would mean every format to zxing.
    if (formats.empty()) return false;

    ZXing::Results direct, mirrored;
    std::vector<Found> found;
    try {
        ZXing::DecodeHints zxHints;
        zxHints.setFormats(formats)
            .setTryHarder(tryHarder)
            .setTryRotate(false)
            .setTryDownscale(false)
            .setBinarizer(ZXing::Binarizer::LocalAverage);
        direct = read(ZXing::ImageView(image, width, height, ZXing::ImageFormat::Lum, stride),
                      zxHints, single);
        for (const auto& r : direct) found.push_back({&r, cornersOf(r, false)});

        // zxing reads a mirror-image QR code only for some mask patterns, so
        // every image is also read with rows and columns exchanged, where a
        // mirror image reads straight.
        if (formats.testFlag(BarcodeFormat::QRCode) && !(single && !found.empty())) {
            zxHints.setFormats(BarcodeFormat::QRCode);
            mirrored =
                read(ZXing::ImageView(image, height, width, ZXing::ImageFormat::Lum, 1, stride),
                     zxHints, single);
            const size_t firstPassCount = found.size();
            for (const auto& r : mirrored) {
                const Found candidate{&r, cornersOf(r, true)};
                if (!alreadyRead(found, firstPassCount, candidate)) found.push_back(candidate);
            }
        }
    } catch (const std::exception&) {
        return false;
    }

    for (const auto& f : found) {
        try {
            out->push_back(toDecodedCode(f));
        } catch (...) {
            // A result that cannot be copied is dropped; the others stand.
        }
    }
    return !out->empty();
}

}  // namespace wenlo
