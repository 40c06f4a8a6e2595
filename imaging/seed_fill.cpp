#include "imaging/seed_fill.h"

#include <algorithm>
#include <bit>
#include <memory>

#include "base/cpu_features.h"
#include "base/numeric.h"
#include "imaging/byte_lanes.h"

namespace imaging {

namespace {

bool seedInside(int width, int height, int seedX, int seedY) {
    return seedX >= 0 && seedX < width && seedY >= 0 && seedY < height;
}

// The region's count and box as its spans are filled.
struct SpanTally {
    int count = 0;
    int minX, maxX, minY, maxY;

    SpanTally(int x, int y) : minX(x), maxX(x), minY(y), maxY(y) {}
    void add(int left, int right, int y) {
        count += right - left + 1;
        minX = std::min(minX, left);
        maxX = std::max(maxX, right);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
};

// Pending runs as (left, right, y) entries of an array of Int, last in, first out.
template <typename Int>
class RunList {
public:
    explicit RunList(Int* entries) : entries_(entries) {}

    size_t size() const { return size_; }
    void push(int left, int right, int y) {
        entries_[size_] = static_cast<Int>(left);
        entries_[size_ + 1] = static_cast<Int>(right);
        entries_[size_ + 2] = static_cast<Int>(y);
        size_ += 3;
    }
    bool pop(int& left, int& right, int& y) {
        if (size_ == 0) return false;
        size_ -= 3;
        left = entries_[size_];
        right = entries_[size_ + 1];
        y = entries_[size_ + 2];
        return true;
    }
    // The same entries, now in another array.
    void moveTo(Int* entries) { entries_ = entries; }

private:
    Int* entries_;
    size_t size_ = 0;
};

// The first x of from..last whose pixel is `value`, or last + 1; gray8
// rows are searched 16 pixels at a time.
template <typename Pixel>
TARVIK_ALWAYS_INLINE inline int findPixel(const Pixel* row, int from, int last, Pixel value) {
    int x = from;
    if constexpr (sizeof(Pixel) == 1) {
        for (; x + 16 <= last + 1; x += 16) {
            const unsigned hits = byteBits16(bytesEqual16(row + x, value));
            if (hits != 0) return x + std::countr_zero(hits);
        }
    }
    for (; x <= last; ++x)
        if (row[x] == value) return x;
    return last + 1;
}

// The last x of from..last such that every pixel from `from` (which holds
// `value`) to x does.
template <typename Pixel>
TARVIK_ALWAYS_INLINE inline int runEnd(const Pixel* row, int from, int last, Pixel value) {
    int x = from + 1;
    if constexpr (sizeof(Pixel) == 1) {
        for (; x + 16 <= last + 1; x += 16) {
            const unsigned others = 0xFFFFu ^ byteBits16(bytesEqual16(row + x, value));
            if (others != 0) return x + std::countr_zero(others) - 1;
        }
    }
    while (x <= last && row[x] == value) ++x;
    return x - 1;
}

// Scan-line fill: the maximal run of `old` pixels through a pixel is filled
// as soon as it is found and kept as (left, right, y) until the rows above
// and below it have been searched for further runs over its columns. Runs
// are 4-connected to the runs they are found from, so the filled set is the
// 4-connected region of the seed, whatever the order of the runs. `runs`
// keeps the pending runs (push, and pop, false when none is left).
template <typename Pixel, typename Runs>
void fillSpans(Pixel* img, int width, int stride, int height, int seedX, int seedY, Pixel old,
               Pixel fill, SpanTally* tally, Runs& runs) {
    // Fills the run of old pixels through x of row y (x holds old) and keeps it.
    auto takeRun = [&](Pixel* row, int x, int y) {
        int left = x;
        while (left > 0 && row[left - 1] == old) --left;
        const int right = runEnd(row, x, width - 1, old);
        std::fill(row + left, row + right + 1, fill);
        if (tally) tally->add(left, right, y);
        runs.push(left, right, y);
        return right;
    };
    takeRun(img + pixelOffset(0, seedY, stride), seedX, seedY);
    int left, right, y;
    while (runs.pop(left, right, y)) {
        for (const int ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= height) continue;
            Pixel* row = img + pixelOffset(0, ny, stride);
            // A run found ends before a pixel that is not old, so the search
            // goes on after that pixel.
            for (int x = findPixel(row, left, right, old); x <= right;
                 x = findPixel(row, x, right, old))
                x = takeRun(row, x, ny) + 2;
        }
    }
}

// The fill on the caller's int16 stack, three entries per pending run.
// Pending runs are disjoint and never side by side in a row (they would be
// one run), so a row holds at most (width + 1) / 2 of them: at most
// 3 * height * (width + 1) / 2 entries, within the two per pixel of an image
// at least two pixels wide. A one-pixel-wide image is a single column run.
template <typename Pixel>
int fillOnInt16Stack(int16_t* stack, Pixel* img, int width, int stride, int height, int seedX,
                     int seedY, int newValue, RegionBounds* bounds) {
    if (width < 1 || height < 1 || width > kMaxInt16Coordinate || height > kMaxInt16Coordinate)
        return 0;
    if (!seedInside(width, height, seedX, seedY)) return 0;
    const Pixel old = img[pixelOffset(seedX, seedY, stride)];
    const Pixel fill = static_cast<Pixel>(newValue);
    if (old == fill) return 0;

    SpanTally tally(seedX, seedY);
    if (width == 1) {
        int top = seedY, bottom = seedY;
        while (top > 0 && img[pixelOffset(0, top - 1, stride)] == old) --top;
        while (bottom + 1 < height && img[pixelOffset(0, bottom + 1, stride)] == old) ++bottom;
        for (int y = top; y <= bottom; ++y) img[pixelOffset(0, y, stride)] = fill;
        tally.count = bottom - top + 1;
        tally.minY = top;
        tally.maxY = bottom;
    } else {
        RunList<int16_t> runs(stack);
        fillSpans(img, width, stride, height, seedX, seedY, old, fill, &tally, runs);
    }
    if (bounds) *bounds = RegionBounds{tally.maxY, tally.minY, tally.minX, tally.maxX};
    return tally.count;
}

// The large fill's own stack of int32 runs. It grows by half its capacity
// whenever a push would fill it; the runs pending at once are few next to
// the pixels, so it starts small.
class GrowingRunStack {
public:
    static constexpr size_t kInitialEntries = 3 * 1024;

    GrowingRunStack() : entries_(new int32_t[kInitialEntries]), runs_(entries_.get()) {}

    void push(int left, int right, int y) {
        if (runs_.size() + 3 >= capacity_) grow();
        runs_.push(left, right, y);
    }
    bool pop(int& left, int& right, int& y) { return runs_.pop(left, right, y); }

private:
    void grow() {
        const size_t grown = static_cast<size_t>(static_cast<double>(capacity_) * 1.5);
        int32_t* moved = growIntBuffer(entries_.get(), runs_.size(), grown);
        if (moved != entries_.get()) {
            // growIntBuffer has freed the old array.
            (void)entries_.release();
            entries_.reset(moved);
            runs_.moveTo(moved);
        }
        capacity_ = grown;
    }

    std::unique_ptr<int32_t[]> entries_;
    size_t capacity_ = kInitialEntries;
    RunList<int32_t> runs_;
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
    const uint8_t old = img[pixelOffset(seedX, seedY, stride)];
    const uint8_t fill = static_cast<uint8_t>(newValue);
    if (old == fill) return;

    GrowingRunStack runs;
    fillSpans(img, width, stride, height, seedX, seedY, old, fill, nullptr, runs);
}

// The buffer must come from new[]. Allocation and copy precede the delete, and entries from
// oldCount onwards are left uninitialised.
int32_t* growIntBuffer(int32_t* buffer, size_t oldCount, size_t newCount) {
    if (oldCount >= newCount) return buffer;
    int32_t* grown = new int32_t[newCount];
    std::copy(buffer, buffer + oldCount, grown);
    delete[] buffer;
    return grown;
}

}  // namespace imaging
