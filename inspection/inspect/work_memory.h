// The work memory of one inspection: the fill scratch, the edge-point store
// and the window block, allocated zeroed once per call and freed with the
// object. Every window has a stride equal to its side. The window block
// holds, one after another:
//
//   raw image window   120x120  the test image around the candidate, two-level
//   work area          4 x 240x240  classifier scratch (also 16 x 120x120 use)
//   CAD window         120x120  the CAD around the candidate, two-level
//   image window       120x120  copy of the raw image window the checks edit
//   zoomed CAD plane   240x240
//   zoomed image plane 240x240
//   scratch plane      240x240  S0..S3 (four 120x120 windows), or whole
//   arc plane          401x401
//
// Writable planes come only from a non-const work memory; a const one hands
// out read-only planes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "inspection/inspect/windows/geometry.h"

namespace tarvik {

class InspectWorkMemory {
public:
    // Room for 86,400 int16 (x, y) pairs: a fill over a whole 240x240 plane.
    static constexpr size_t kFillScratchBytes = 345600;
    static constexpr size_t kFillScratchPairs = kFillScratchBytes / 4;
    // Room for one int32 (x, y) pair per pixel of a 240x240 plane: the edge
    // points an edge-width measurement collects.
    static constexpr size_t kEdgePointPairs = kPlaneBytes;

    static constexpr size_t kRawImageWindowAt = 0;
    static constexpr size_t kWorkAreaAt = kRawImageWindowAt + kWindowBytes;
    static constexpr size_t kCadWindowAt = kWorkAreaAt + 4 * size_t(kPlaneBytes);
    static constexpr size_t kImageWindowAt = kCadWindowAt + kWindowBytes;
    static constexpr size_t kZoomedCadPlaneAt = kImageWindowAt + kWindowBytes;
    static constexpr size_t kZoomedImagePlaneAt = kZoomedCadPlaneAt + kPlaneBytes;
    static constexpr size_t kScratchPlaneAt = kZoomedImagePlaneAt + kPlaneBytes;
    static constexpr size_t kArcPlaneAt = kScratchPlaneAt + kPlaneBytes;
    static constexpr size_t kWindowBlockBytes = kArcPlaneAt + kArcPlaneBytes;
    static_assert(kWindowBlockBytes == 607201);

    // Throws std::bad_alloc when the memory cannot be had.
    InspectWorkMemory();

    int16_t* fillScratch() { return fillScratch_.get(); }
    const int16_t* fillScratch() const { return fillScratch_.get(); }
    int32_t* edgePoints() { return edgePoints_.get(); }
    const int32_t* edgePoints() const { return edgePoints_.get(); }

    uint8_t* rawImageWindow() { return at(kRawImageWindowAt); }
    const uint8_t* rawImageWindow() const { return at(kRawImageWindowAt); }
    uint8_t* workArea() { return at(kWorkAreaAt); }
    const uint8_t* workArea() const { return at(kWorkAreaAt); }
    // Work plane k (0..3) of the work area, 240x240.
    uint8_t* workPlane(int k) { return at(workPlaneAt(k)); }
    const uint8_t* workPlane(int k) const { return at(workPlaneAt(k)); }
    uint8_t* cadWindow() { return at(kCadWindowAt); }
    const uint8_t* cadWindow() const { return at(kCadWindowAt); }
    uint8_t* imageWindow() { return at(kImageWindowAt); }
    const uint8_t* imageWindow() const { return at(kImageWindowAt); }
    uint8_t* zoomedCadPlane() { return at(kZoomedCadPlaneAt); }
    const uint8_t* zoomedCadPlane() const { return at(kZoomedCadPlaneAt); }
    uint8_t* zoomedImagePlane() { return at(kZoomedImagePlaneAt); }
    const uint8_t* zoomedImagePlane() const { return at(kZoomedImagePlaneAt); }
    uint8_t* scratchPlane() { return at(kScratchPlaneAt); }
    const uint8_t* scratchPlane() const { return at(kScratchPlaneAt); }
    // Scratch window Sk (0..3), 120x120, inside the scratch plane.
    uint8_t* scratchWindow(int k) { return at(scratchWindowAt(k)); }
    const uint8_t* scratchWindow(int k) const { return at(scratchWindowAt(k)); }
    uint8_t* arcPlane() { return at(kArcPlaneAt); }
    const uint8_t* arcPlane() const { return at(kArcPlaneAt); }

private:
    struct Free {
        void operator()(void* p) const { std::free(p); }
    };

    static constexpr size_t workPlaneAt(int k) { return kWorkAreaAt + size_t(k) * kPlaneBytes; }
    static constexpr size_t scratchWindowAt(int k) {
        return kScratchPlaneAt + size_t(k) * kWindowBytes;
    }
    uint8_t* at(size_t offset) { return windows_.get() + offset; }
    const uint8_t* at(size_t offset) const { return windows_.get() + offset; }

    std::unique_ptr<int16_t, Free> fillScratch_;
    std::unique_ptr<int32_t, Free> edgePoints_;
    std::unique_ptr<uint8_t, Free> windows_;
};

}  // namespace tarvik
