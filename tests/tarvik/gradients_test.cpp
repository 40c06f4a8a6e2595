#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "imaging/box_blur.h"
#include "imaging/canny_edges.h"
#include "imaging/gradients.h"

namespace {

using Operator = void (*)(int16_t*, int16_t*, const uint8_t*, int, int);
using Plane = std::vector<int16_t>;
using Bytes = std::vector<uint8_t>;

constexpr int16_t kGarbage = 0x5A5A;
constexpr Operator k2x2 = imaging::gradient2x2;
constexpr Operator kSobel = imaging::gradientSobel;
constexpr Operator kPrewitt = imaging::gradientPrewitt;
constexpr Operator kRoberts = imaging::gradientRoberts;

struct Planes {
    Plane gx, gy;
};

Planes run(Operator op, const Bytes& src, int width, int height) {
    Planes p{Plane(src.size(), kGarbage), Plane(src.size(), kGarbage)};
    op(p.gx.data(), p.gy.data(), src.data(), width, height);
    return p;
}

// Differences that are not multiples of the divisor truncate toward zero
// (-11 / 2 is -5, -26 / 4 is -6); rows and columns an operator does not
// compute come back 0.
TEST(Gradients, OperatorsOnAThreeByThreePatch) {
    const Bytes patch = {0, 11, 20,  //
                         5, 0,  7,   //
                         9, 3,  1};
    const Bytes down = {0, 0, 0, 255, 255, 255, 255, 255, 255};  // 0 on top, 255 below
    const struct {
        const char* name;
        Operator op;
        const Bytes& src;
        Plane gx, gy;
    } cases[] = {
        {"2x2", k2x2, patch, {3, 8, 0, -5, 2, 0, 0, 0, 0}, {-3, -12, 0, 3, -1, 0, 0, 0, 0}},
        {"Sobel", kSobel, patch, {0, 0, 0, 0, 4, 0, 0, 0, 0}, {0, 0, 0, 0, -6, 0, 0, 0, 0}},
        {"Prewitt", kPrewitt, patch, {0, 0, 0, 0, 4, 0, 0, 0, 0}, {0, 0, 0, 0, 6, 0, 0, 0, 0}},
        {"Roberts", kRoberts, patch, {0, 4, 0, 2, -1, 0, 0, 0, 0}, {6, 20, 0, -9, 4, 0, 0, 0, 0}},
        // The sign of gy: bottom minus top, except Prewitt's top minus bottom.
        {"2x2 step", k2x2, down, Plane(9, 0), {255, 255, 0, 0, 0, 0, 0, 0, 0}},
        {"Sobel step", kSobel, down, Plane(9, 0), {0, 0, 0, 0, 255, 0, 0, 0, 0}},
        {"Prewitt step", kPrewitt, down, Plane(9, 0), {0, 0, 0, 0, -255, 0, 0, 0, 0}},
        {"Roberts step", kRoberts, down, {-255, -255, 0, 0, 0, 0, 0, 0, 0},
         {-255, -255, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Planes p = run(c.op, c.src, 3, 3);
        EXPECT_EQ(p.gx, c.gx);
        EXPECT_EQ(p.gy, c.gy);
    }
}

TEST(Gradients, ImagesTooSmallForAnOperatorGiveZeroPlanes) {
    const Bytes src = {0, 200, 90, 255, 7, 3, 100, 40};
    const struct {
        Operator op;
        int width, height;
    } cases[] = {
        {k2x2, 8, 1},   {k2x2, 1, 8},   {kRoberts, 8, 1}, {kRoberts, 1, 8},
        {kSobel, 4, 2}, {kSobel, 2, 4}, {kPrewitt, 4, 2}, {kPrewitt, 2, 4},
    };
    for (const auto& c : cases) {
        const Planes p = run(c.op, src, c.width, c.height);
        EXPECT_EQ(p.gx, Plane(8, 0)) << c.width << "x" << c.height;
        EXPECT_EQ(p.gy, Plane(8, 0)) << c.width << "x" << c.height;
    }
}

// ---- Edge detection -------------------------------------------------------

// Every gradient an operator can produce gets the sector of the float formula.
TEST(DetectEdgesCanny, DirectionSectorsFollowTheAngleFormula) {
    int wrong = 0;
    for (int gy = -255; gy <= 255; ++gy)
        for (int gx = -255; gx <= 255; ++gx) {
            const float turns = std::atan2(float(gy), float(gx)) / 3.14159f;
            const int formula = (int(double(turns) * 180.0 + 180.0 + 22.5) / 45) % 8;
            if (imaging::cannyDirectionSector(gx, gy) != formula && ++wrong < 10)
                ADD_FAILURE() << gx << "," << gy << ": " << formula;
        }
    EXPECT_EQ(wrong, 0);
    // Horizontal gradients compare left and right, vertical ones up and down.
    EXPECT_EQ(imaging::cannyDirectionSector(255, 0), 4);
    EXPECT_EQ(imaging::cannyDirectionSector(-9, 0), 0);
    EXPECT_EQ(imaging::cannyDirectionSector(0, 9), 6);
    EXPECT_EQ(imaging::cannyDirectionSector(0, -9), 2);
}

struct Image {
    int width, height;
    Bytes pixels;
    Image(int w, int h, uint8_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    uint8_t& at(int x, int y) { return pixels[size_t(y) * width + x]; }
    Image transposed() const {
        Image t(height, width);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) t.at(y, x) = pixels[size_t(y) * width + x];
        return t;
    }
};

// Pixels marked 1 as a list of (x, y), in scan order.
std::vector<std::pair<int, int>> marked(const Bytes& edges, int width) {
    std::vector<std::pair<int, int>> points;
    for (size_t i = 0; i < edges.size(); ++i) {
        EXPECT_LE(edges[i], 1);
        if (edges[i] == 1) points.emplace_back(int(i % width), int(i / width));
    }
    return points;
}

struct Detection {
    int count;
    Bytes edges;
};

Detection detect(int op, const Image& img, int blur, int high, const Bytes* mask = nullptr) {
    Detection d{0, Bytes(img.pixels.size(), 7)};
    d.count = imaging::detectEdgesCanny(op, img.pixels.data(), d.edges.data(), img.width,
                                        img.height, blur, high, mask ? mask->data() : nullptr);
    return d;
}

Image verticalStep(int width, int height, int x0) {
    Image img(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = x0; x < width; ++x) img.at(x, y) = 255;
    return img;
}

void sortInScanOrder(std::vector<std::pair<int, int>>& points) {
    std::sort(points.begin(), points.end(), [](auto a, auto b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
}

std::vector<std::pair<int, int>> column(int x, int fromY, int toY) {
    std::vector<std::pair<int, int>> points;
    for (int y = fromY; y <= toY; ++y) points.emplace_back(x, y);
    return points;
}

TEST(DetectEdgesCanny, StepEdgesUniformImagesAndUnknownOperators) {
    constexpr int kW = 12, kH = 9, kX0 = 6;
    const Image step = verticalStep(kW, kH, kX0);
    const Image flat(kW, kH, 90);
    std::vector<std::pair<int, int>> twoColumns;
    for (int y = 1; y <= kH - 2; ++y) twoColumns.emplace_back(kX0 - 1, y);
    for (int y = 1; y <= kH - 2; ++y) twoColumns.emplace_back(kX0, y);
    sortInScanOrder(twoColumns);
    const struct {
        const char* name;
        int op;
        const Image& img;
        int high;
        std::vector<std::pair<int, int>> edges;
    } cases[] = {
        {"2x2: one column, one downward trace", 0, step, 50, column(kX0 - 1, 0, kH - 2)},
        // Otsu on magnitudes 0 and 255 gives 0: every remaining magnitude is strong.
        {"2x2 with Otsu", 0, step, 0, column(kX0 - 1, 0, kH - 2)},
        // Both columns carry 255; an equal neighbour does not suppress.
        {"Sobel: two columns, down one and up the other", 1, step, 50, twoColumns},
        {"uniform", 0, flat, 50, {}},
        {"uniform with Otsu", 1, flat, -3, {}},
        {"unknown operator 4", 4, step, 50, {}},
        {"unknown operator -1", -1, step, 50, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Detection d = detect(c.op, c.img, 0, c.high);
        EXPECT_EQ(d.count, int(c.edges.size()));
        EXPECT_EQ(marked(d.edges, c.img.width), c.edges);
    }
}

// A ramp 0, 0, 80, 240, ... has 2x2 magnitudes 80 and 160 side by side. The
// smaller is suppressed against its neighbour across the edge, except on the
// border row, where it stays as a weak pixel that the single trace passes by.
// The same on the transposed image checks the vertical sectors.
TEST(DetectEdgesCanny, SuppressionAcrossTheEdgeAndOneTracePath) {
    Image ramp(6, 8);
    for (int y = 0; y < ramp.height; ++y) {
        ramp.at(2, y) = 80;
        for (int x = 3; x < ramp.width; ++x) ramp.at(x, y) = 240;
    }
    const Detection across = detect(0, ramp, 0, 100);
    EXPECT_EQ(across.count, 7);
    EXPECT_EQ(marked(across.edges, ramp.width), column(2, 0, 6));

    const Image down = ramp.transposed();
    const Detection along = detect(0, down, 0, 100);
    EXPECT_EQ(along.count, 7);
    std::vector<std::pair<int, int>> row;
    for (int x = 0; x <= 6; ++x) row.emplace_back(x, 2);
    EXPECT_EQ(marked(along.edges, down.width), row);
}

// Column 4 carries a strong edge in rows 0..5 and a weak one (60) below; the
// mask keeps columns 3..5 only. Weak pixels count when a trace from a strong
// pixel reaches them, and not at all on their own.
TEST(DetectEdgesCanny, WeakPixelsAreTracedOnlyFromStrongOnes) {
    Image img(20, 12);
    for (int y = 0; y < img.height; ++y)
        for (int x = 5; x < img.width; ++x) img.at(x, y) = y <= 5 ? 255 : 60;
    auto maskOf = [&](int fromRow) {
        Bytes mask(img.pixels.size(), 0);
        for (int y = fromRow; y < img.height; ++y)
            for (int x = 3; x <= 5; ++x) mask[size_t(y) * img.width + x] = 1;
        return mask;
    };
    const Bytes whole = maskOf(0), lower = maskOf(6);

    // high 100, low 40: down column 4, across to (5, 5), back into the weak part.
    std::vector<std::pair<int, int>> all = column(4, 0, 10);
    all.insert(all.begin() + 6, {5, 5});
    const Detection d1 = detect(0, img, 0, 100, &whole);
    EXPECT_EQ(d1.count, 12);
    sortInScanOrder(all);
    EXPECT_EQ(marked(d1.edges, img.width), all);

    // high 200, low 80: the 60s are not even weak.
    const Detection d2 = detect(0, img, 0, 200, &whole);
    EXPECT_EQ(d2.count, 7);

    // Only the weak part inside the mask: nothing starts a trace.
    const Detection d3 = detect(0, img, 0, 100, &lower);
    EXPECT_EQ(d3.count, 0);
    EXPECT_EQ(d3.edges, Bytes(img.pixels.size(), 0));
}

TEST(DetectEdgesCanny, BlurAppliesToTheCopyReadByTheTwoByTwoAndSobelOperators) {
    const Image step = verticalStep(16, 10, 7);
    const Bytes original = step.pixels;
    Image blurred = step;
    imaging::boxBlurGray(blurred.pixels.data(), 16, 16, 10, 2);
    for (int op : {0, 1}) {
        SCOPED_TRACE(op);
        const Detection withBlur = detect(op, step, 2, 20);
        const Detection preBlurred = detect(op, blurred, 0, 20);
        EXPECT_EQ(withBlur.count, preBlurred.count);
        EXPECT_EQ(withBlur.edges, preBlurred.edges);
        EXPECT_NE(withBlur.edges, detect(op, step, 0, 20).edges);
    }
    for (int op : {2, 3}) {
        SCOPED_TRACE(op);
        EXPECT_EQ(detect(op, step, 2, 20).edges, detect(op, step, 0, 20).edges);
    }
    EXPECT_EQ(step.pixels, original);
}

TEST(DetectEdgesCanny, UnusableArgumentsWriteNothing) {
    const Image step = verticalStep(8, 8, 4);
    Bytes edges(64, 7);
    const uint8_t* src = step.pixels.data();
    EXPECT_EQ(imaging::detectEdgesCanny(0, nullptr, edges.data(), 8, 8, 0, 50, nullptr), 0);
    EXPECT_EQ(imaging::detectEdgesCanny(0, src, nullptr, 8, 8, 0, 50, nullptr), 0);
    EXPECT_EQ(imaging::detectEdgesCanny(0, src, edges.data(), 0, 8, 0, 50, nullptr), 0);
    EXPECT_EQ(imaging::detectEdgesCanny(0, src, edges.data(), 8, -1, 0, 50, nullptr), 0);
    EXPECT_EQ(edges, Bytes(64, 7));
}

}  // namespace
