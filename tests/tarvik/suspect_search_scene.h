// A small scene for the suspected-flaw search: a CAD image with a pad, an
// inspected image with a block of material inside the margin band, their
// masks, and output buffers filled with sentinels so that any write shows.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "inspection/suspect_search/call.h"
#include "support/gray_image.h"
#include "tarvik.h"

namespace suspect_scene {

using testing_support::Gray;

constexpr int32_t kSentinel = 0x7E7E7E7E;
constexpr float kScoreSentinel = -77.0f;

struct Scene {
    Gray cad{200, 204, 200, 0};
    Gray cadMask{200, 204, 200, 0};
    Gray img{120, 124, 120, 0};
    Gray imgMask{120, 124, 120, 0};
    int32_t origin[2] = {kSentinel, kSentinel};
    float score = kScoreSentinel;
    TileOffsetGrid grid{};
    std::vector<int32_t> records;  // capacity int32 plus a guard band
    int capacity = 60;
    int radius = 3, margin = 50;
    float matchThreshold = 0.8f;
    int mergeDistance = 10, nearDistance = 50, vetoHalfSize = 4;
    bool vetoOn151 = false, exhaustive = false;
    int mode = 0;
    bool withGrid = true;

    Scene() {
        for (int y = 80; y < 120; ++y)
            for (int x = 70; x < 130; ++x) cad.at(x, y) = 160;
        // 10 x 10 = 100 material pixels inside the band of rows and columns 50..69.
        for (int y = 55; y < 65; ++y)
            for (int x = 55; x < 65; ++x) img.at(x, y) = 1;
        std::memset(&grid, 0x7E, sizeof grid);
        setCapacity(60);
    }

    void setCapacity(int c, int guard = 24) {
        capacity = c;
        records.assign(size_t(c > 0 ? c : 0) + guard, kSentinel);
    }

    SuspectRecord* recordArray() { return reinterpret_cast<SuspectRecord*>(records.data()); }

    tarvik::SuspectSearchCall call() {
        tarvik::SuspectSearchCall c;
        c.cad = cad.data();
        c.cadMask = cadMask.data();
        c.cadWidth = cad.width;
        c.cadStride = cad.stride;
        c.cadHeight = cad.height;
        c.img = img.data();
        c.imgMask = imgMask.data();
        c.imgWidth = img.width;
        c.imgStride = img.stride;
        c.imgHeight = img.height;
        c.radius = radius;
        c.margin = margin;
        c.matchThreshold = matchThreshold;
        c.origin = origin;
        c.score = &score;
        c.mergeDistance = mergeDistance;
        c.nearDistance = nearDistance;
        c.vetoHalfSize = vetoHalfSize;
        c.vetoOnPadBackground = vetoOn151;
        c.records = recordArray();
        c.capacity = capacity;
        c.tileOffsets = withGrid ? &grid : nullptr;
        c.exhaustive = exhaustive;
        c.mode = mode;
        return c;
    }

    // Calls the exported function with the fields of a call.
    static int callExport(const tarvik::SuspectSearchCall& c) {
        return ::findSuspectedFlaws(c.cad, c.cadMask, c.cadWidth, c.cadStride, c.cadHeight, c.img,
                                    c.imgMask, c.imgWidth, c.imgStride, c.imgHeight, c.radius,
                                    c.margin, c.matchThreshold, c.origin, c.score,
                                    c.mergeDistance, c.nearDistance, c.vetoHalfSize, c.vetoOnPadBackground,
                                    c.records, c.capacity, c.tileOffsets, c.exhaustive, c.mode);
    }

    bool registrationUntouched() const {
        if (origin[0] != kSentinel || origin[1] != kSentinel || score != kScoreSentinel)
            return false;
        for (const TileOffset& t : grid.tiles)
            if (t.dx != kSentinel || t.dy != kSentinel) return false;
        return true;
    }

    // Index of the first int32 of the records buffer from `from` on that is
    // not the sentinel, or -1.
    int firstWrittenFrom(size_t from) const {
        for (size_t i = from; i < records.size(); ++i)
            if (records[i] != kSentinel) return int(i);
        return -1;
    }
};

}  // namespace suspect_scene
