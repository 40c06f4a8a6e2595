/*
 * Keeps both texts in static storage, so callers receive pointers they must not free.
 */
#include "library_texts.h"

#include <array>
#include <cstdio>

namespace tarvik {

namespace {

constexpr size_t kLastErrorCapacity = 255;
constexpr size_t kBuildTimeCapacity = 30;

char lastError[kLastErrorCapacity] = {};

std::array<char, kBuildTimeCapacity> formatBuildTime() {
    std::array<char, kBuildTimeCapacity> text{};
    // The standard date and time forms take 11 and 8 characters; with the space and terminator
    // that is 21 of 30 bytes.
    std::snprintf(text.data(), text.size(), "%s %s", __DATE__, __TIME__);
    return text;
}

}  // namespace

const char* lastErrorText() { return lastError; }

const char* buildTimeText() {
    // Initialised once; concurrent first callers wait for it.
    static const std::array<char, kBuildTimeCapacity> text = formatBuildTime();
    return text.data();
}

}  // namespace tarvik
