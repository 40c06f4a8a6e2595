/*
 * Sets one bit per table name found; "UPC_EAN_EXTENSION" also contains "UPC_E", giving bits 17 and
 * 16.
 */
#include "codereader/format_names.h"

namespace wenlo {

int formatNamesToHints(std::string names) {
    int hints = 0;
    for (int value = 1; value <= kFormatCount; ++value)
        if (names.find(formatNameTable[value]) != std::string::npos) hints |= 1 << value;
    return hints;
}

}  // namespace wenlo
