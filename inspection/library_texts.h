// The two texts the library hands out: its last-error text, which no
// operation writes, and its build date and time. Both live as long as the
// library and keep one address.
#pragma once

namespace tarvik {

const char* lastErrorText();

// "%s %s" of the compiler's __DATE__ and __TIME__, formatted on first use.
const char* buildTimeText();

}  // namespace tarvik
