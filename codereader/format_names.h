// Symbology names and the hint bits that admit them. A symbology's value is
// its index in the table; its hint bit is 1 << value.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace wenlo {

inline constexpr int kFormatCount = 17;  // values 1..17
inline constexpr int kAllFormatHints = 0x3FFFE;

// Value 0 is "NONE"; the seventeen real names follow at values 1..17.
inline constexpr std::array<std::string_view, kFormatCount + 1> formatNameTable = {
    "NONE",        "AZTEC",  "CODABAR",      "CODE_39", "CODE_93",  "CODE_128",
    "DATA_MATRIX", "EAN_8",  "EAN_13",       "ITF",     "MAXICODE", "PDF_417",
    "QR_CODE",     "RSS_14", "RSS_EXPANDED", "UPC_A",   "UPC_E",    "UPC_EAN_EXTENSION"};

// OR of the hint bits of every table name that occurs in names as a
// substring (case-sensitive; a name inside another counts too).
int formatNamesToHints(std::string names);

}  // namespace wenlo
