// One call of the first classifier on drawn windows: the windows, their
// twice-scale planes (pixel-replicated unless a test draws them), settings
// whose thresholds are all out of the way, and what the call returned.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "imaging/crops.h"
#include "inspection/inspect/first_classifier/classifier.h"
#include "inspection/inspect/first_classifier/run.h"
#include "inspection/records.h"
#include "region_sketch.h"

namespace first_classifier_call {

using region_sketch::Gray;

inline constexpr float kOutOfTheWay = 1.0e9f;

inline tarvik::InspectParams outOfTheWay() {
    const std::vector<float> host(tarvik::InspectParams::kCount, kOutOfTheWay);
    return tarvik::InspectParams::fromHost(host.data(), int(host.size()));
}

struct Call {
    Gray cad = region_sketch::plane(120), image = region_sketch::plane(120);
    Gray cadZoom, imageZoom;  // empty: zoomed from the windows
    tarvik::InspectParams params = outOfTheWay();
    int featureClass = 0;
    int bandX = 0, bandY = 0;
    bool nearPadBackground = false;

    // Out.
    int32_t code = -1;
    float score = -1.0f;
    int offsetX = 0, offsetY = 0;
    std::vector<uint8_t> work = std::vector<uint8_t>(4 * 120 * 120, 0xA5);
    std::vector<int32_t> edgePoints = std::vector<int32_t>(2 * 120 * 120);

    Call& param(tarvik::InspectParam k, float v) {
        params[k] = v;
        return *this;
    }

    static Gray zoomed(const Gray& window) {
        Gray z = region_sketch::plane(240);
        imaging::zoomGrayPow2(z.data(), 240, 240, 240, window.data(), 120, 120, 120, 1);
        return z;
    }

    int32_t run() {
        const Gray cz = cadZoom.width != 0 ? cadZoom : zoomed(cad);
        const Gray iz = imageZoom.width != 0 ? imageZoom : zoomed(image);
        score = -1.0f;
        code = tarvik::classifyCandidate(work.data(), edgePoints.data(), cad.data(), image.data(),
                                         cz.data(), iz.data(), featureClass, params, bandX, bandY,
                                         &score, nearPadBackground, &offsetX, &offsetY);
        return code;
    }

    // The state of a call for the stages run one by one; the windows stay
    // owned by the call.
    tarvik::FirstClassifierRun stageRun(std::vector<int16_t>& stack) {
        if (cadZoom.width == 0) cadZoom = zoomed(cad);
        if (imageZoom.width == 0) imageZoom = zoomed(image);
        stack.assign(tarvik::kClassifierStackInt16, 0);
        tarvik::FirstClassifierRun r;
        r.work = work.data();
        r.cadWindow = cad.data();
        r.imageWindow = image.data();
        r.cadZoom = cadZoom.data();
        r.imageZoom = imageZoom.data();
        r.featureClass = featureClass;
        r.params = &params;
        r.bandX = bandX;
        r.bandY = bandY;
        score = 0.0f;
        r.score = &score;
        r.nearPadBackground = nearPadBackground;
        r.offsetX = &offsetX;
        r.offsetY = &offsetY;
        r.stack = stack.data();
        r.edgePoints = edgePoints.data();
        return r;
    }
};

// Material within r of (cx, cy) whose direction lies between a0 and a1
// degrees (screen angles, +x towards +y).
inline void sector(Gray& g, double cx, double cy, double r, double a0, double a1, uint8_t v) {
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            const double a = std::atan2(y - cy, x - cx) * 180.0 / 3.141592653589793;
            if (a >= a0 && a <= a1 && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                g.at(x, y) = v;
        }
}

// Filled ellipse with half-axes a (x) and b (y).
inline void ellipse(Gray& g, double cx, double cy, double a, double b, uint8_t v) {
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if ((x - cx) * (x - cx) / (a * a) + (y - cy) * (y - cy) / (b * b) <= 1.0)
                g.at(x, y) = v;
}

}  // namespace first_classifier_call
