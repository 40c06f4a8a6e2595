/*
 * Checks wenlo::decodeGrayCodes on drawn QR symbols and wenlo::formatNamesToHints on lists of
 * names. Most decoding tests encode a text, draw it with codeImage and read it back through
 * decode, which fixes the mode to many codes with the harder search. Tests of single mode, of
 * clearing the output and of bad arguments call the decoder directly. Since the symbol's place is
 * known, the corner points can be checked as well as the text.
 */
#include "codereader/gray_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "codereader/format_names.h"
#include "support/gray_image.h"
#include "wenlo/fixtures/qr_fixture.h"

namespace {

using testing_support::Gray;
using wenlo::DecodedCode;
using wenlo_fixtures::drawQr;
using wenlo_fixtures::encodeQr;

// The hint bit of QR_CODE, as the table in the last test confirms.
constexpr int kQr = 0x1000;

// A 21-module symbol at 4 px per module, centred at (60, 60): its corners lie
// at 18 and 102.
Gray codeImage(const wenlo_fixtures::QrModules& qr, int stride = 120) {
    // The 18 white pixels left on each side are 4.5 modules, just over the 4-module quiet zone
    // that a QR code needs.
    Gray image(120, stride, 120, 255);
    drawQr(image, qr, {60, 60, 4});
    return image;
}

std::vector<DecodedCode> decode(const Gray& image, int hints = kQr, bool* found = nullptr) {
    std::vector<DecodedCode> out;
    // The two flags are single and tryHarder: return all codes, and search harder.
    const bool ok = wenlo::decodeGrayCodes(image.data(), image.width, image.stride, image.height,
                                           false, true, &out, hints);
    if (found) *found = ok;
    return out;
}

bool near(wenlo::CodePoint p, float x, float y) {
    // The tolerance is one pixel on each axis, a quarter of a module.
    return std::fabs(p.x - x) <= 1.0f && std::fabs(p.y - y) <= 1.0f;
}

TEST(DecodeGrayCodes, ReadsEveryMaskPatternStraightAndMirroredExactlyOnce) {
    // zxing itself reads a mirror image only for some mask patterns.
    for (int mask = 0; mask < 8; ++mask) {
        const auto qr = encodeQr("3,14,15", mask);
        // Makes sure the encoder really used the requested mask; otherwise the loop could test one
        // pattern eight times.
        ASSERT_EQ(wenlo_fixtures::maskOf(qr), mask);
        for (bool mirror : {false, true}) {
            bool found = false;
            const auto codes =
                decode(codeImage(mirror ? wenlo_fixtures::mirrored(qr) : qr), kQr, &found);
            SCOPED_TRACE(testing::Message() << "mask " << mask << (mirror ? " mirrored" : ""));
            EXPECT_TRUE(found);
            // Exactly one result is wanted, so a symbol found both straight and mirrored must not
            // be listed twice.
            ASSERT_EQ(codes.size(), 1u);
            EXPECT_EQ(codes[0].text, "3,14,15");
            EXPECT_EQ(codes[0].formatName, "QR_CODE");
            ASSERT_EQ(codes[0].points.size(), 4u);
            // Mirroring changes which corner comes first, so any of the four corners is accepted
            // here. The order is checked in the next test.
            for (const auto& p : codes[0].points)
                EXPECT_TRUE(near(p, 18, 18) || near(p, 102, 18) || near(p, 18, 102) ||
                            near(p, 102, 102))
                    << p.x << "," << p.y;
        }
    }
}

TEST(DecodeGrayCodes, PointsRunBottomLeftTopLeftTopRightBottomRight) {
    const auto codes = decode(codeImage(encodeQr("3,14,15")));
    ASSERT_EQ(codes.size(), 1u);
    const auto& p = codes[0].points;
    // y grows downwards, so 102 is the bottom edge and 18 the top.
    EXPECT_TRUE(near(p[0], 18, 102));
    EXPECT_TRUE(near(p[1], 18, 18));
    EXPECT_TRUE(near(p[2], 102, 18));
    EXPECT_TRUE(near(p[3], 102, 102));
}

TEST(DecodeGrayCodes, PaddedRowsDecodeAsThePackedImage) {
    const auto qr = encodeQr("7,8,9");
    Gray padded = codeImage(qr, 133);
    // Fills the 13 padding bytes of each row with a changing pattern. If they were read as pixels,
    // the rows would shift against each other and the symbol would break up.
    for (int y = 0; y < padded.height; ++y)
        for (int x = padded.width; x < padded.stride; ++x)
            padded.at(x, y) = static_cast<uint8_t>(x * 7 + y);
    const auto packed = decode(codeImage(qr));
    const auto fromPadded = decode(padded);
    ASSERT_EQ(packed.size(), 1u);
    ASSERT_EQ(fromPadded.size(), 1u);
    EXPECT_EQ(fromPadded[0].text, packed[0].text);
    for (size_t i = 0; i < packed[0].points.size(); ++i) {
        // Exact equality is intended, because both calls see the same visible pixels.
        EXPECT_EQ(fromPadded[0].points[i].x, packed[0].points[i].x);
        EXPECT_EQ(fromPadded[0].points[i].y, packed[0].points[i].y);
    }
}

TEST(DecodeGrayCodes, NothingFoundClearsTheOutputAndReportsFalse) {
    const Gray blank(120, 120, 120, 255);
    const Gray noise = testing_support::randomGray(120, 120, 120, 5);
    for (const Gray* image : {&blank, &noise}) {
        // Starts with two stale entries, so an output that is merely left alone fails the check.
        std::vector<DecodedCode> out(2);
        EXPECT_FALSE(wenlo::decodeGrayCodes(image->data(), 120, 120, 120, false, true, &out, kQr));
        EXPECT_TRUE(out.empty());
    }
}

TEST(DecodeGrayCodes, HintsChooseTheSymbologies) {
    const Gray image = codeImage(encodeQr("1,2,3"));
    struct Case {
        int hints;
        bool reads;
    };
    // Each hint is one bit, and a set bit admits its symbology: 0x1040 is 0x1000 for QR_CODE plus
    // 0x0040 for DATA_MATRIX. Zero means no restriction, which differs from a nonzero value whose
    // bits admit nothing.
    const Case cases[] = {
        {0, true},                         // every symbology
        {0x3FFFE, true},  {0x1040, true},  // QR_CODE and DATA_MATRIX
        {0x0040, false},                   // DATA_MATRIX only
        {0x20000, false},  // UPC_EAN_EXTENSION has no symbology of its own to search
        {0x1, false},      // the NONE bit admits nothing
    };
    for (const auto& c : cases) {
        // Starts at the wrong answer, so the check passes only if the call's result is stored.
        bool found = !c.reads;
        const auto codes = decode(image, c.hints, &found);
        EXPECT_EQ(found, c.reads) << std::hex << c.hints;
        EXPECT_EQ(codes.size(), c.reads ? 1u : 0u) << std::hex << c.hints;
    }
}

TEST(DecodeGrayCodes, SingleModeGivesOneOfSeveralCodes) {
    Gray image(260, 260, 120, 255);
    drawQr(image, encodeQr("1,1,1"), {60, 60, 4});
    // The symbols span 18 to 102 and 148 to 232, which leaves 46 white pixels between them.
    drawQr(image, encodeQr("2,2,2"), {190, 60, 4});
    std::vector<DecodedCode> out;
    EXPECT_TRUE(wenlo::decodeGrayCodes(image.data(), 260, 260, 120, true, true, &out, kQr));
    EXPECT_EQ(out.size(), 1u);
    // Reuses the vector that already holds one code; a size of 2 rather than 3 shows that results
    // replace the old content.
    EXPECT_TRUE(wenlo::decodeGrayCodes(image.data(), 260, 260, 120, false, true, &out, kQr));
    EXPECT_EQ(out.size(), 2u);
}

TEST(DecodeGrayCodes, UnusableImagesReportFalse) {
    const Gray image = codeImage(encodeQr("1,2,3"));
    // The stale entry must be gone even when the image is null.
    std::vector<DecodedCode> out(1);
    EXPECT_FALSE(wenlo::decodeGrayCodes(nullptr, 120, 120, 120, false, true, &out, kQr));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(wenlo::decodeGrayCodes(image.data(), 0, 120, 120, false, true, &out, kQr));
    EXPECT_FALSE(wenlo::decodeGrayCodes(image.data(), 120, 119, 120, false, true, &out, kQr));
    EXPECT_FALSE(wenlo::decodeGrayCodes(image.data(), 120, 120, 0, false, true, &out, kQr));
    EXPECT_FALSE(wenlo::decodeGrayCodes(image.data(), 120, 120, 120, false, true, nullptr, kQr));
}

TEST(FormatNamesToHints, SubstringsOfTheNameTable) {
    struct Case {
        const char* names;
        int hints;
    };
    // Names are found anywhere in the text, with or without separators, and case matters.
    // AZTECCODABAR therefore sets bits 1 and 2, giving 0x6, and a name that contains another sets
    // both bits.
    const Case cases[] = {
        {"QR_CODE", 0x1000},
        {"QR_CODE|DATA_MATRIX", 0x1040},
        {"DATA_MATRIX, QR_CODE", 0x1040},
        {"UPC_EAN_EXTENSION", 0x20000 | 0x10000},  // contains UPC_E
        {"RSS_EXPANDED", 0x4000},
        {"AZTECCODABAR", 0x6},
        {"", 0},
        {"qr_code", 0},
        {"NONE", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(wenlo::formatNamesToHints(c.names), c.hints) << c.names;

    std::string all;
    // Starts at 1 because NONE contributes no bit.
    for (int value = 1; value <= wenlo::kFormatCount; ++value)
        all += std::string(wenlo::formatNameTable[value]) + " ";
    EXPECT_EQ(wenlo::formatNamesToHints(all), wenlo::kAllFormatHints);
}

}  // namespace
