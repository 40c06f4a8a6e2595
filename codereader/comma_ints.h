// Splits a code's text, a comma-separated list of integers, into its values.
#pragma once

#include <string>
#include <vector>

namespace wenlo {

// A text with k commas gives k + 1 values and an empty text none. Each field
// gives the decimal integer at its start (leading white space and a sign
// allowed, reading stops at the first non-digit), 0 when it does not begin
// with one; values beyond the int range saturate.
std::vector<int> splitCommaInts(std::string text);

}  // namespace wenlo
