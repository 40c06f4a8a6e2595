#include "imaging/seed_fill.h"

#include <algorithm>
#include <memory>

#include "base/numeric.h"

namespace imaging {

namespace {

bool seedInside(int width, int height, int seedX, int seedY) {
    return seedX >= 0 && seedX < width && seedY >= 0 && seedY < height;
}

// Depth-first fill on the caller's int16 stack. Every pixel is changed when
// it is pushed, so it is pushed once and the stack never holds more pairs
// than the region has pixels.
template <typename Pixel>
int fillOnInt16Stack(int16_t* stack, Pixel* img, int width, int stride, int height, int seedX,
                     int seedY, int newValue, RegionBounds* bounds) {
    if (width < 1 || height < 1 || width > kMaxInt16Coordinate || height > kMaxInt16Coordinate)
        return 0;
    if (!seedInside(width, height, seedX, seedY)) return 0;
    Pixel* seed = img + pixelOffset(seedX, seedY, stride);
    const Pixel old = *seed;
    const Pixel fill = static_cast<Pixel>(newValue);
    if (old == fill) return 0;

    const FourNeighbourSteps n(stride);
    *seed = fill;
    stack[0] = static_cast<int16_t>(seedX);
    stack[1] = static_cast<int16_t>(seedY);
    size_t top = 2;
    int count = 1;
    int minX = seedX, maxX = seedX, minY = seedY, maxY = seedY;
    const int lastX = width - 2, lastY = height - 2;

    auto take = [&](Pixel* q, int nx, int ny) {
        *q = fill;
        stack[top] = static_cast<int16_t>(nx);
        stack[top + 1] = static_cast<int16_t>(ny);
        top += 2;
        ++count;
        minX = std::min(minX, nx);
        maxX = std::max(maxX, nx);
        minY = std::min(minY, ny);
        maxY = std::max(maxY, ny);
    };

    while (top != 0) {
        top -= 2;
        const int x = stack[top];
        const int y = stack[top + 1];
        Pixel* p = img + pixelOffset(x, y, stride);
        if (x >= 1 && x <= lastX && y >= 1 && y <= lastY) {
            for (int k = 0; k < 4; ++k) {
                Pixel* q = p + n.step[k];
                if (*q == old) take(q, x + n.dx[k], y + n.dy[k]);
            }
        } else {
            for (int k = 0; k < 4; ++k) {
                const int nx = x + n.dx[k], ny = y + n.dy[k];
                if (nx < 0 || nx >= width || ny < 0 || ny >= height) continue;
                Pixel* q = p + n.step[k];
                if (*q == old) take(q, nx, ny);
            }
        }
    }
    if (bounds) *bounds = RegionBounds{maxY, minY, minX, maxX};
    return count;
}

// The large fill's own stack of int32 (x, y) pairs. It grows by half its
// capacity whenever a push would fill it.
class GrowingPairStack {
public:
    static constexpr size_t kInitialEntries = 1000000;

    GrowingPairStack() : entries_(new int32_t[kInitialEntries]), capacity_(kInitialEntries) {}

    bool empty() const { return size_ == 0; }

    void push(int x, int y) {
        if (size_ + 2 >= capacity_) grow();
        entries_[size_] = x;
        entries_[size_ + 1] = y;
        size_ += 2;
    }

    void pop(int& x, int& y) {
        size_ -= 2;
        x = entries_[size_];
        y = entries_[size_ + 1];
    }

private:
    void grow() {
        const size_t grown = static_cast<size_t>(static_cast<double>(capacity_) * 1.5);
        int32_t* moved = growIntBuffer(entries_.get(), size_, grown);
        if (moved != entries_.get()) {
            // growIntBuffer has freed the old array.
            (void)entries_.release();
            entries_.reset(moved);
        }
        capacity_ = grown;
    }

    std::unique_ptr<int32_t[]> entries_;
    size_t capacity_;
    size_t size_ = 0;
};

}  // namespace

int seedFillGray8(int16_t* stack, uint8_t* img, int width, int stride, int height, int seedX,
                  int seedY, int newValue, RegionBounds* bounds) {
    return fillOnInt16Stack(stack, img, width, stride, height, seedX, seedY, newValue, bounds);
}

int seedFillGray16(int16_t* stack, uint16_t* img, int width, int stride, int height, int seedX,
                   int seedY, int newValue, RegionBounds* bounds) {
    return fillOnInt16Stack(stack, img, width, stride, height, seedX, seedY, newValue, bounds);
}

void seedFillGray8Large(uint8_t* img, int width, int stride, int height, int seedX, int seedY,
                        int newValue) {
    if (width < 1 || height < 1 || !seedInside(width, height, seedX, seedY)) return;
    uint8_t* seed = img + pixelOffset(seedX, seedY, stride);
    const uint8_t old = *seed;
    const uint8_t fill = static_cast<uint8_t>(newValue);
    if (old == fill) return;

    const FourNeighbourSteps n(stride);
    GrowingPairStack stack;
    *seed = fill;
    stack.push(seedX, seedY);
    const int lastX = width - 2, lastY = height - 2;
    while (!stack.empty()) {
        int x, y;
        stack.pop(x, y);
        uint8_t* p = img + pixelOffset(x, y, stride);
        const bool interior = x >= 1 && x <= lastX && y >= 1 && y <= lastY;
        for (int k = 0; k < 4; ++k) {
            const int nx = x + n.dx[k], ny = y + n.dy[k];
            if (!interior && (nx < 0 || nx >= width || ny < 0 || ny >= height)) continue;
            uint8_t* q = p + n.step[k];
            if (*q != old) continue;
            *q = fill;
            stack.push(nx, ny);
        }
    }
}

int32_t* growIntBuffer(int32_t* buffer, size_t oldCount, size_t newCount) {
    if (oldCount >= newCount) return buffer;
    int32_t* grown = new int32_t[newCount];
    std::copy(buffer, buffer + oldCount, grown);
    delete[] buffer;
    return grown;
}

}  // namespace imaging
