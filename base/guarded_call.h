// Runs the body of an export and turns any exception into the export's
// failure result, so that nothing ever unwinds into the host. Shared by the
// export layers of the three libraries.
#pragma once

#include <utility>

namespace imaging {

template <typename Result, typename Body>
Result guardedCall(Result onFailure, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return onFailure;
    }
}

template <typename Body>
void guardedCall(Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
    }
}

}  // namespace imaging
