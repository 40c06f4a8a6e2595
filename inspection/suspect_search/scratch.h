// The search's scratch memory: five planes, each with room for the CAD image
// (cadStride x cadHeight bytes) and for the packed inspected image (imgWidth x
// imgHeight bytes), and a seed-fill stack with one int16 (x, y) pair per
// 6x6 block of the CAD. One zeroed allocation, freed with the object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "inspection/suspect_search/call.h"

namespace tarvik {

class SuspectSearchScratch {
public:
    static constexpr int kPlaneCount = 5;

    // Throws std::bad_alloc when the memory cannot be had.
    explicit SuspectSearchScratch(const SuspectSearchCall& call);

    uint8_t* plane(int i) const { return memory_.get() + static_cast<size_t>(i) * planeBytes_; }
    size_t planeBytes() const { return planeBytes_; }
    int16_t* fillStack() const { return fillStack_; }
    size_t fillStackPairs() const { return fillStackPairs_; }

private:
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };

    size_t planeBytes_ = 0;
    size_t fillStackPairs_ = 0;
    std::unique_ptr<uint8_t, Free> memory_;
    int16_t* fillStack_ = nullptr;
};

}  // namespace tarvik
