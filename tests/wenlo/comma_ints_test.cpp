/*
 * Runs wenlo::splitCommaInts over a table of texts, where each comma-separated field gives one int
 * and a field without a leading integer gives 0.
 */
#include "codereader/comma_ints.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

TEST(SplitCommaInts, FieldsAndTheirLeadingIntegers) {
    struct Case {
        std::string text;
        std::vector<int> values;
    };
    // A comma at either end still bounds a field, so ",5" gives 0 and 5. The last text is built
    // with length 5 to keep what follows the NUL: its first field reads as 1, and the comma after
    // the NUL still starts another.
    const Case cases[] = {
        {"", {}},
        {"12,7", {12, 7}},
        {"3,14,15", {3, 14, 15}},
        {"5", {5}},
        {",5", {0, 5}},
        {"4,", {4, 0}},
        {",", {0, 0}},
        {"4,x,6", {4, 0, 6}},
        {" 8, -3,+2", {8, -3, 2}},
        {"\t\n 9", {9}},
        {"12abc,7.9,- 4", {12, 7, 0}},
        {"99999999999,-99999999999", {INT_MAX, INT_MIN}},  // saturate
        {"2147483647,-2147483648,2147483648", {INT_MAX, INT_MIN, INT_MAX}},
        {std::string("1\0002,3", 5), {1, 3}},  // reading stops at the NUL
    };
    for (const auto& c : cases) EXPECT_EQ(wenlo::splitCommaInts(c.text), c.values) << c.text;
}

}  // namespace
