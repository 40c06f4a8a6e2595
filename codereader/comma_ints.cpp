/*
 * Cuts the text at each comma and turns every piece into an int, without exceptions for malformed
 * numbers. An empty piece counts as 0, so "5,,7" gives 5, 0, 7.
 */
#include "codereader/comma_ints.h"

#include <climits>
#include <cstdint>
#include <string_view>

namespace wenlo {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int leadingInt(std::string_view field) {
    size_t i = 0;
    while (i < field.size() && isSpace(field[i])) ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    // Accumulated as a magnitude; anything past INT_MAX + 1 saturates.
    constexpr int64_t kLimit = int64_t(INT_MAX) + 1;
    int64_t magnitude = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (field[i] - '0');
        // Clamping after each digit keeps the next multiplication far inside 64 bits, however long
        // the digit run.
        if (magnitude > kLimit) magnitude = kLimit;
    }
    // The limit is one past INT_MAX so that -2147483648 comes out exactly.
    if (negative) return static_cast<int>(-magnitude);
    return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

}  // namespace

std::vector<int> splitCommaInts(std::string text) {
    std::vector<int> values;
    if (text.empty()) return values;
    std::string_view rest(text);
    for (size_t comma = rest.find(','); comma != std::string_view::npos; comma = rest.find(',')) {
        values.push_back(leadingInt(rest.substr(0, comma)));
        rest.remove_prefix(comma + 1);
    }
    // The piece after the last comma, possibly empty: "5," gives 5, 0.
    values.push_back(leadingInt(rest));
    return values;
}

}  // namespace wenlo
