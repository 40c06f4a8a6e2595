#include "imaging/thinning.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "base/numeric.h"
#include "imaging/byte_lanes.h"
#include "imaging/seed_fill.h"

namespace imaging {

// clang-format off
const uint8_t thinTable[256] = {
    1, 2, 2, 0, 2, 1, 0, 0, 2, 0, 0, 0, 1, 1, 0, 0,
    2, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0,
    2, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0,
    2, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0,
    0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0,
    0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    0, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0,
    0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0,
    0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0,
    0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
// clang-format on

void growIntList(int** list, int* capacity, int needed) {
    const bool keep = *capacity >= 1;
    int grown = 1024;
    if (keep && !truncToInt(static_cast<double>(*capacity) * 1.5, grown)) grown = INT_MAX;
    grown = std::max(grown, needed);
    if (keep && grown <= *capacity) {
        // A small capacity times 1.5 truncates to itself: grow by one at least.
        if (*capacity == INT_MAX) throw std::bad_alloc();
        grown = *capacity + 1;
    }
    int* fresh = new int[static_cast<size_t>(grown)];
    // memcpy: the unused tail of the old list may never have been written.
    if (keep && *list != nullptr) std::memcpy(fresh, *list, static_cast<size_t>(*capacity) * sizeof(int));
    delete[] *list;
    *list = fresh;
    *capacity = grown;
}

namespace {

enum EntryState : int { kSource = 0, kEnd = 1, kDone = 2 };

// Both operations clear the border before anything else, so every set pixel
// is at least one pixel inside the image and its eight neighbours can be read
// without bound tests; a neighbour on the border reads as not set, exactly as
// one outside the image would.
void clearBorder(uint8_t* image, int width, int stride, int height) {
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image + pixelOffset(0, y, stride);
        row[0] = 0;
        row[width - 1] = 0;
    }
    std::memset(image, 0, static_cast<size_t>(width));
    std::memset(image + pixelOffset(0, height - 1, stride), 0, static_cast<size_t>(width));
}

// Pointer offsets of the eight neighbours in mask-bit order.
struct NeighbourSteps {
    ptrdiff_t eight[8];
    ptrdiff_t four[4];  // in fourNeighbourOffsets order: down, left, right, up

    explicit NeighbourSteps(int stride) {
        const ptrdiff_t s = stride;
        const ptrdiff_t bits[8] = {-s - 1, -s, -s + 1, -1, 1, s - 1, s, s + 1};
        std::copy(bits, bits + 8, eight);
        for (int i = 0; i < 4; ++i)
            four[i] = pixelOffset(fourNeighbourOffsets[2 * i], fourNeighbourOffsets[2 * i + 1], stride);
    }
};

inline unsigned neighbourMask(const uint8_t* p, ptrdiff_t s) {
    return unsigned(p[-s - 1] != 0) | unsigned(p[-s] != 0) << 1 | unsigned(p[-s + 1] != 0) << 2 |
           unsigned(p[-1] != 0) << 3 | unsigned(p[1] != 0) << 4 | unsigned(p[s - 1] != 0) << 5 |
           unsigned(p[s] != 0) << 6 | unsigned(p[s + 1] != 0) << 7;
}

// The first work list: every boundary pixel (set, with an unset 4-neighbour),
// in four sub-lattice passes starting at (0,0), (0,1), (1,0), (1,1). The
// boundary is found once, 16 pixels at a time, as bits (64 to a word, a row
// of words per image row); each pass then takes the bits of its rows and
// columns in order. The border is clear, so only rows and columns 1 to
// size - 2 can hold boundary pixels.
template <typename Append>
void forEachBoundaryPixel(const uint8_t* image, int width, int stride, int height, Append&& append) {
    if (width < 3 || height < 3) return;
    const size_t words = (size_t(width) + 63) / 64;
    std::vector<uint64_t> bits(words * size_t(height), 0);
    const ptrdiff_t s = stride;
    for (int y = 1; y < height - 1; ++y) {
        const uint8_t* row = image + pixelOffset(0, y, stride);
        uint64_t* rowBits = bits.data() + size_t(y) * words;
        auto scalar = [&](int from, int to) {
            for (int x = from; x < to; ++x)
                if (isBoundaryPixel(row + x, s)) rowBits[x / 64] |= uint64_t(1) << (x % 64);
        };
        scalar(1, std::min(16, width - 1));
        int x = 16;
        // Blocks of 16 from x while x + 16 stays inside the row: a block's
        // bits then sit in one word.
        for (; x + 17 <= width; x += 16)
            rowBits[x / 64] |= uint64_t(byteBits16(boundaryBytes16(row + x, s))) << (x % 64);
        scalar(std::max(x, 16), width - 1);
    }
    const int rows = height / 2;
    for (int pass = 0; pass < 4; ++pass) {
        const int x0 = pass >> 1, y0 = pass & 1;
        const uint64_t columns = x0 == 0 ? 0x5555555555555555u : 0xAAAAAAAAAAAAAAAAu;
        for (int r = 0, y = y0; r < rows; ++r, y += 2) {
            const uint64_t* rowBits = bits.data() + size_t(y) * words;
            for (size_t k = 0; k < words; ++k)
                for (uint64_t w = rowBits[k] & columns; w != 0; w &= w - 1)
                    append(int(64 * k) + std::countr_zero(w), y);
        }
    }
}

// thinGray8's work list: (x, y, state) as int16, growing as needed.
struct Entry16 {
    int16_t x, y, state;
};

// thinBinaryGray8's work list: (x, y, state) int32 triples in a list grown
// by growIntList.
class IntTripleList {
public:
    explicit IntTripleList(int capacity)
        : data_(new int[static_cast<size_t>(capacity)]), capacity_(capacity) {}
    ~IntTripleList() { delete[] data_; }
    IntTripleList(const IntTripleList&) = delete;
    IntTripleList& operator=(const IntTripleList&) = delete;

    void append(int x, int y, int state) {
        if (count_ > capacity_ - 3) {
            if (count_ > INT_MAX - 3) throw std::bad_alloc();
            growIntList(&data_, &capacity_, count_ + 3);
        }
        int* e = data_ + count_;
        e[0] = x;
        e[1] = y;
        e[2] = state;
        count_ += 3;
    }
    int capacity() const { return capacity_; }
    int* begin() { return data_; }
    int* end() { return data_ + count_; }
    void clear() { count_ = 0; }
    void swap(IntTripleList& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(capacity_, other.capacity_);
        std::swap(count_, other.count_);
    }

private:
    int* data_ = nullptr;
    int capacity_ = 0;
    int count_ = 0;
};

// The first list's room: entries for four times the image's perimeter, as
// many as the outlines of the shapes in an inspection window come to; a list
// that needs more grows.
int firstListInts(int width, int height) {
    const int64_t entries = 4 * (int64_t(width) + int64_t(height));
    return int(std::min<int64_t>(3 * entries, INT_MAX - 2));
}

}  // namespace

int thinGray8(uint8_t* image, int width, int stride, int height, bool keepMarked) {
    if (width < 1 || height < 1 || width > INT16_MAX || height > INT16_MAX) return 0;
    clearBorder(image, width, stride, height);
    const NeighbourSteps steps(stride);
    const ptrdiff_t s = stride;
    auto at = [&](int x, int y) { return image + pixelOffset(x, y, stride); };

    std::vector<Entry16> current, next;
    forEachBoundaryPixel(image, width, stride, height, [&](int x, int y) {
        current.push_back({int16_t(x), int16_t(y), int16_t(kSource)});
    });

    bool changed = false;
    for (Entry16& e : current) {
        uint8_t* p = at(e.x, e.y);
        const uint8_t decision = thinTable[neighbourMask(p, s)];
        if (decision == kThinStays) {
            e.state = kDone;
        } else if (decision == kThinRemovable || !keepMarked) {
            *p = 0;
            changed = true;
        }
    }

    while (changed) {
        changed = false;
        next.clear();
        for (const Entry16& e : current) {
            if (e.state == kDone) continue;
            uint8_t* p = at(e.x, e.y);
            for (int i = 0; i < 4; ++i) {
                uint8_t* q = p + steps.four[i];
                if (*q == 0) continue;
                const uint8_t decision = thinTable[neighbourMask(q, s)];
                if (decision == kThinStays) continue;
                const int16_t qx = int16_t(e.x + fourNeighbourOffsets[2 * i]);
                const int16_t qy = int16_t(e.y + fourNeighbourOffsets[2 * i + 1]);
                if (decision == kThinRemovable) {
                    *q = 0;
                    next.push_back({qx, qy, int16_t(kSource)});
                    changed = true;
                } else {
                    next.push_back({qx, qy, int16_t(kEnd)});
                }
            }
        }
        for (Entry16& e : next) {
            if (e.state != kEnd) continue;
            if (keepMarked) {
                e.state = kDone;
                continue;
            }
            // An end that still touches the skeleton is a spur tip: it goes. A
            // lone end (a single pixel left) stays and is looked at again.
            uint8_t* p = at(e.x, e.y);
            if (neighbourMask(p, s) != 0) {
                *p = 0;
                e.state = kDone;
            }
        }
        current.swap(next);
    }

    int count = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = at(0, y);
        for (int x = 0; x < width; ++x) count += row[x] != 0;
    }
    return count;
}

void thinBinaryGray8(uint8_t* image, int width, int stride, int height) {
    if (width < 1 || height < 1) return;
    clearBorder(image, width, stride, height);
    const size_t bytes = imageBytes(stride, height);
    for (size_t i = 0; i < bytes; ++i) image[i] = image[i] != 0;

    const NeighbourSteps steps(stride);
    const ptrdiff_t s = stride;
    auto at = [&](int x, int y) { return image + pixelOffset(x, y, stride); };

    IntTripleList current(firstListInts(width, height));
    forEachBoundaryPixel(image, width, stride, height, [&](int x, int y) { current.append(x, y, kSource); });

    bool changed = false;
    for (int* e = current.begin(); e != current.end(); e += 3) {
        uint8_t* p = at(e[0], e[1]);
        if (thinTable[neighbourMask(p, s)] == kThinStays) {
            if (*p == 1) *p = 2;
            e[2] = kDone;
        } else {
            *p = 0;
            changed = true;
        }
    }

    if (changed) {
        // The new list starts as large as the old one; the two alternate.
        IntTripleList next(current.capacity());
        int mark = 3;
        for (;;) {
            changed = false;
            next.clear();
            for (const int* e = current.begin(); e != current.end(); e += 3) {
                if (e[2] == kDone) continue;
                uint8_t* p = at(e[0], e[1]);
                for (int i = 0; i < 4; ++i) {
                    uint8_t* q = p + steps.four[i];
                    if (*q == 0) continue;
                    const uint8_t decision = thinTable[neighbourMask(q, s)];
                    if (decision == kThinStays) {
                        if (*q == 1) *q = uint8_t(mark);  // a pixel keeps its first mark
                        continue;
                    }
                    const int qx = e[0] + fourNeighbourOffsets[2 * i];
                    const int qy = e[1] + fourNeighbourOffsets[2 * i + 1];
                    if (decision == kThinRemovable) {
                        *q = 0;
                        next.append(qx, qy, kSource);
                        changed = true;
                    } else {
                        next.append(qx, qy, kEnd);
                    }
                }
            }
            // Spur tips go while the peeling goes on; a lone pixel or an
            // isolated two-pixel piece stays and takes the current mark.
            for (const int* e = next.begin(); e != next.end(); e += 3) {
                if (e[2] != kEnd) continue;
                uint8_t* p = at(e[0], e[1]);
                const unsigned mask = neighbourMask(p, s);
                if (mask == 0) {
                    *p = uint8_t(mark);
                    continue;
                }
                // The last set neighbour in row-by-row order is the highest mask bit.
                uint8_t* b = p + steps.eight[std::bit_width(mask) - 1];
                if (std::popcount(neighbourMask(b, s)) >= 2) {
                    *p = 0;
                } else {
                    if (*p == 1) *p = uint8_t(mark);
                    if (*b == 1) *b = uint8_t(mark);
                }
            }
            current.swap(next);
            if (!changed) break;
            if (mark < 255) ++mark;
        }
    }

    for (size_t i = 0; i < bytes; ++i) image[i] = uint8_t(image[i] - (image[i] != 0));
}

}  // namespace imaging
