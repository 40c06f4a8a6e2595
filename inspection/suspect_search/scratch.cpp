#include "inspection/suspect_search/scratch.h"

#include <algorithm>
#include <limits>
#include <new>

#include "base/numeric.h"

namespace tarvik {

namespace {

constexpr size_t kAlignment = 16;
constexpr size_t kMax = std::numeric_limits<size_t>::max();

size_t product(size_t a, size_t b) {
    if (b != 0 && a > kMax / b) throw std::bad_alloc();
    return a * b;
}

size_t sum(size_t a, size_t b) {
    if (a > kMax - b) throw std::bad_alloc();
    return a + b;
}

size_t nonNegative(int v) { return v > 0 ? static_cast<size_t>(v) : 0; }

}  // namespace

SuspectSearchScratch::SuspectSearchScratch(const SuspectSearchCall& call) {
    const size_t cadBytes = product(nonNegative(call.cadStride), nonNegative(call.cadHeight));
    const size_t imgBytes = product(nonNegative(call.imgWidth), nonNegative(call.imgHeight));
    // Planes start on aligned addresses, so the stack behind them does too.
    planeBytes_ = sum(std::max(cadBytes, imgBytes), kAlignment - 1) / kAlignment * kAlignment;
    fillStackPairs_ = product(nonNegative(call.cadWidth / 6), nonNegative(call.cadHeight / 6));
    const size_t planes = product(planeBytes_, kPlaneCount);
    const size_t total = sum(planes, product(fillStackPairs_, 2 * sizeof(int16_t)));
    // calloc: the planes start cleared, and large blocks come zeroed from the system.
    memory_.reset(static_cast<uint8_t*>(std::calloc(std::max<size_t>(total, 1), 1)));
    if (!memory_) throw std::bad_alloc();
    fillStack_ = reinterpret_cast<int16_t*>(memory_.get() + planes);
}

}  // namespace tarvik
