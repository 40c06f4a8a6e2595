// A small owning gray image for tests: width, stride in bytes, height and the
// pixels, with a random fill for comparisons against a plain reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace testing_support {

struct Gray {
    int width = 0, stride = 0, height = 0;
    std::vector<uint8_t> pixels;

    Gray() = default;
    Gray(int w, int s, int h, uint8_t fill = 0)
        : width(w), stride(s), height(h), pixels(size_t(s) * size_t(h), fill) {}

    uint8_t* data() { return pixels.data(); }
    const uint8_t* data() const { return pixels.data(); }
    uint8_t& at(int x, int y) { return pixels[size_t(y) * stride + x]; }
    uint8_t at(int x, int y) const { return pixels[size_t(y) * stride + x]; }
};

inline Gray randomGray(int w, int s, int h, unsigned seed) {
    Gray g(w, s, h);
    std::mt19937 rng(seed);
    for (auto& p : g.pixels) p = static_cast<uint8_t>(rng());
    return g;
}

}  // namespace testing_support
