/*
 * Finds edge positions along short scan lines over a gray image. Each scan validates its
 * arguments, fixes the window size and the sample count, then for each ray or line fills one
 * reused profile buffer, runs findStep on it and turns the accepted profile position back into
 * image coordinates. That way back uses the same geometry as the sampling, so a change to one
 * needs the same change to the other. The two supersampling scans share ProfileSampler, which
 * keeps state from sample to sample; the basic scan clamps each sample by itself.
 */
#include "caliper.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/numeric.h"
#include "resample.h"

namespace imaging {

namespace {

constexpr float kFltEpsilon = 1.1920929e-07f;
// The radial and band scans take slightly different values of pi; merging the two could shift the
// positions they return.
constexpr float kRadialPi = 3.14159f;
constexpr float kBandPi = 3.1415925f;
constexpr int kMaxShift = 5;
// Turns taken off a sector one at a time before the rest is taken at once.
constexpr int kSectorSteps = 64;

bool validImage(const uint8_t* img, int width, int stride, int height) {
    // Two pixels each way are the least that hold one bilinear cell; they also keep the largest
    // cell index, width - 2, from going negative.
    return img != nullptr && width >= 2 && height >= 2 && stride >= width;
}

void setMisses(EdgePoint* points, int count) {
    // The scans call this before they check their arguments, so points may be null here and count
    // may be below 1.
    if (points == nullptr) return;
    for (int i = 0; i < count; ++i) points[i] = kMissingEdgePoint;
}

// Reduces the sector end to within one turn of its start, as subtracting or
// adding 360 degrees one turn at a time would; an end too many turns away
// (or not finite) is reduced at once.
float reduceSectorEnd(float start, float end) {
    // The test is strict, so a span of exactly one turn stays: from start 0, an end of 800 becomes
    // 440 and then 80, while 360 is kept.
    for (int i = 0; i < kSectorSteps && end - start > 360.0f; ++i) end -= 360.0f;
    for (int i = 0; i < kSectorSteps && end - start < -360.0f; ++i) end += 360.0f;
    if (end - start > 360.0f || end - start < -360.0f || !std::isfinite(end - start)) {
        const double span = double(end) - double(start);
        double rest = std::fmod(span, 360.0);  // NaN for an infinite span
        // A whole number of turns must remain a full circle, not shrink to nothing. With start 0
        // and end 36000, the 64 steps leave 12960, whose remainder is 0, and the end becomes 360.
        if (span > 0.0 && rest == 0.0) rest = 360.0;
        if (span < 0.0 && rest == 0.0) rest = -360.0;
        end = float(double(start) + rest);
    }
    return end;
}

// Bilinear sample of the cell (xi, yi) with fractions fx, fy, truncated.
uint8_t bilinear(const uint8_t* img, int stride, int xi, int yi, float fx, float fy) {
    const uint8_t* p = img + pixelOffset(xi, yi, stride);
    const float v = (1.0f - fx) * (1.0f - fy) * float(p[0]) + fx * (1.0f - fy) * float(p[1]) +
                    (1.0f - fx) * fy * float(p[stride]) + fx * fy * float(p[stride + 1]);
    return saturateToByte(v);
}

// Reads the profile samples of the supersampling scans. A sample whose cell
// is not inside repeats the one stored before it.
struct ProfileSampler {
    const uint8_t* img;
    int width, stride, height, shift;
    uint8_t last = 0;

    uint8_t at(float x, float y) {
        if (shift == 0) {
            // Coordinates below 0 are raised to just above it and so read column or row 0; only
            // cells past the right or lower side repeat the last sample.
            if (x < kFltEpsilon) x = kFltEpsilon;
            if (y < kFltEpsilon) y = kFltEpsilon;
            int xi, yi;
            if (truncToInt(x, xi) && truncToInt(y, yi) && xi >= 0 && xi < width - 1 && yi >= 0 &&
                yi < height - 1)
                last = bilinear(img, stride, xi, yi, x - float(xi), y - float(yi));
        } else {
            int xi, yi;
            // The cell must keep 2 pixels from the borders, so an image under 5 pixels wide or
            // high has no such cell and yields only the initial 0.
            if (truncToInt(x, xi) && truncToInt(y, yi) && xi >= 2 && xi < width - 2 && yi >= 2 &&
                yi < height - 2)
                sampleBicubicGray8(&last, img, width, stride, height, x, y);
        }
        return last;
    }
};

// The clamped cell and fraction of one coordinate for the basic scan.
void clampedCell(float v, int maxCell, int& cell, float& fraction) {
    int t;
    if (truncToInt(v, t)) {
        cell = std::clamp(t, 0, maxCell);
        // The fraction comes from the unclamped cell: with maxCell 8, a coordinate of 12.25 reads
        // cell 8 with fraction 0.25.
        fraction = v - float(t);
    } else {
        // Too large for an int (and so a whole number), or NaN.
        cell = v > 0.0f ? maxCell : 0;
        fraction = 0.0f;
    }
}

// The two-window step detector. Returns true with the edge position along
// the profile, in samples, when a step is accepted.
bool findStep(const uint8_t* p, int64_t n, int64_t h, int64_t threshold, int polarity, int mode,
              float& pos) {
    if (n - 2 * h < 0) return false;
    int64_t a = 0, b = 0;
    for (int64_t k = 0; k < h; ++k) {
        a += p[k];
        b += p[k + h];
    }
    float best = 0.0f;
    bool found = false;
    for (int64_t i = 0; i <= n - 2 * h; ++i) {
        if (i > 0) {
            a += p[i + h - 1] - p[i - 1];
            b += p[i + 2 * h - 1] - p[i + h - 1];
        }
        const int64_t difference = a > b ? a - b : b - a;
        const int64_t contrast = polarity > 0 ? b - a : polarity < 0 ? a - b : difference;
        if (contrast > threshold) {
            // Once set, found stays set: later positions are tested for acceptance even when their
            // contrast is back under the threshold.
            found = true;
            best = std::max(best, float(contrast));
        } else if (!found) {
            continue;
        }
        const bool accept = mode < 0    ? true
                            : mode == 0 ? best > float(difference)
                                        : difference < threshold;
        if (accept) {
            // In mode 0 acceptance comes after the peak. When it is the very next position, the
            // 1.5 takes off that one step and the half sample from B's first sample back to the
            // boundary between the windows.
            pos = float(double(i + h) - 1.5);
            return true;
        }
    }
    // Also reached when a step was seen but the profile ended before the mode's condition held.
    return false;
}

// Window size H = halfWindow x scale and the threshold on window sums,
// threshold x H, for a half-window already clamped.
struct Detector {
    // h must stay declared before threshold, whose initializer reads it. A half-window of 3 at
    // scale 4 with a mean threshold of 10 gives h = 12 and threshold = 120.
    int64_t h, threshold;

    Detector(int halfWindow, int scale, int meanThreshold)
        : h(int64_t(halfWindow) * scale), threshold(int64_t(meanThreshold) * h) {}
};

struct Ray {
    float sinA, cosA;
};

Ray rayOf(int k, float step, float startAngleDeg) {
    // The added half puts each ray in the middle of its part: 4 rays over 0 to 360 degrees lie at
    // 45, 135, 225 and 315, so a full turn has no doubled ray at its seam.
    const float theta = ((float(k) + 0.5f) * step + startAngleDeg) / 180.0f * kRadialPi;
    return {std::sin(theta), std::cos(theta)};
}

// Radius of sample position d (in pixels from the scan's start) of a ray.
float radiusAt(float d, bool outward, int outerRadius, int innerRadius) {
    return outward ? float(innerRadius) + d : float(outerRadius) - d;
}

}  // namespace

bool scanRadialEdges(const uint8_t* img, int width, int stride, int height, int centreX,
                     int centreY, int outerRadius, int innerRadius, float startAngleDeg,
                     float endAngleDeg, bool outward, int polarity, int threshold, int rayCount,
                     int halfWindow, EdgePoint* points, int mode, int shift) {
    setMisses(points, rayCount);
    const int64_t span = int64_t(outerRadius) - innerRadius;
    if (points == nullptr || rayCount < 1 || span < 3 || !validImage(img, width, stride, height))
        return false;
    shift = std::clamp(shift, 0, kMaxShift);
    const int scale = 1 << shift;
    // Each pixel step, the last included, gets scale samples, so a span of 10 at scale 4 gives 44
    // samples, the last at 10.75.
    const int64_t n = (span + 1) * scale;
    const float end = reduceSectorEnd(startAngleDeg, endAngleDeg);
    const float step = (end - startAngleDeg) / float(rayCount);
    // As span is at least 3, the upper bound is at least 1, and both windows together fit in the
    // profile.
    const int hw = int(std::clamp<int64_t>(halfWindow, 1, span / 2));
    const Detector detector(hw, scale, threshold);

    std::vector<uint8_t> profile(static_cast<size_t>(n));
    // One sampler serves all rays, so a ray that starts outside the image repeats the last value
    // of the ray before it.
    ProfileSampler sampler{img, width, stride, height, shift};
    for (int k = 0; k < rayCount; ++k) {
        const Ray ray = rayOf(k, step, startAngleDeg);
        for (int64_t m = 0; m < n; ++m) {
            const float r = radiusAt(float(m) / float(scale), outward, outerRadius, innerRadius);
            profile[size_t(m)] =
                sampler.at(float(centreX) + r * ray.cosA, float(centreY) + r * ray.sinA);
        }
        float pos;
        if (!findStep(profile.data(), n, detector.h, detector.threshold, polarity, mode, pos))
            continue;
        const float r = radiusAt(pos / float(scale), outward, outerRadius, innerRadius);
        points[k] = {float(centreX) + r * ray.cosA, float(centreY) + r * ray.sinA};
    }
    return true;
}

bool scanBandEdges(const uint8_t* img, int width, int stride, int height, int halfLength,
                   int halfWidth, int centreX, int centreY, float angleDeg, int lineCount,
                   int halfWindow, int threshold, int polarity, EdgePoint* points, int mode,
                   int shift) {
    setMisses(points, lineCount);
    if (points == nullptr || lineCount < 1 || halfLength < 1 || halfWidth < 1 ||
        !validImage(img, width, stride, height))
        return false;
    shift = std::clamp(shift, 0, kMaxShift);
    const int scale = 1 << shift;
    const int64_t n = (2 * int64_t(halfLength) + 1) * scale;
    // Centres the profile on the band: a half-length of 10 at scale 2 gives 42 samples and offsets
    // from -10.25 to 10.25.
    const float middle = float(n - 1) * 0.5f;
    const float a = angleDeg / 180.0f * kBandPi;
    const double sinA = std::sin(double(a)), cosA = std::cos(double(a));
    const float spacing = float(2 * int64_t(halfWidth) + 1) / float(lineCount);
    // A half-length of 1 leaves no room below it: the window stays 1.
    const int hw = std::clamp(halfWindow, 1, std::max(halfLength - 1, 1));
    const Detector detector(hw, scale, threshold);

    std::vector<uint8_t> profile(static_cast<size_t>(n));
    std::vector<bool> found(size_t(lineCount), false);
    ProfileSampler sampler{img, width, stride, height, shift};
    for (int j = 0; j < lineCount; ++j) {
        // The first line lies at -halfWidth; a half-width of 5 with 11 lines gives spacing 1 and
        // offsets -5 to 5.
        const float t = float(j) * spacing - float(halfWidth);
        for (int64_t m = 0; m < n; ++m) {
            const float u = (float(m) - middle) / float(scale);
            const float x = float(double(u) * cosA - double(t) * sinA + centreX);
            const float y = float(double(u) * sinA + double(t) * cosA + centreY);
            profile[size_t(m)] = sampler.at(x, y);
        }
        float pos;
        if (!findStep(profile.data(), n, detector.h, detector.threshold, polarity, mode, pos))
            continue;
        // Holds profile coordinates for now, the sample position and the distance across the band;
        // the last loop replaces them with image coordinates.
        points[j] = {pos, float(j) * spacing};
        found[size_t(j)] = true;
    }
    // Profile positions to image points, once every line has been searched.
    for (int j = 0; j < lineCount; ++j) {
        // Misses hold no profile coordinates and must keep their marker value.
        if (!found[size_t(j)]) continue;
        const float u = (points[j].x - middle) / float(scale);
        const float t = points[j].y - float(halfWidth);
        points[j] = {float(double(u) * cosA - double(t) * sinA + centreX),
                     float(double(t) * cosA + double(u) * sinA + centreY)};
    }
    return true;
}

bool scanRadialEdgesBasic(const uint8_t* img, int width, int stride, int height, int centreX,
                          int centreY, int outerRadius, int innerRadius, float startAngleDeg,
                          float endAngleDeg, bool outward, int polarity, int threshold,
                          int rayCount, int halfWindow, EdgePoint* points) {
    const int64_t span = int64_t(outerRadius) - innerRadius;
    if (points == nullptr || rayCount < 1 || span < 3 || !validImage(img, width, stride, height))
        return false;
    const int64_t n = span + 1;
    const float end = reduceSectorEnd(startAngleDeg, endAngleDeg);
    const float step = (end - startAngleDeg) / float(rayCount);
    const int hw = int(std::clamp<int64_t>(halfWindow, 1, span / 2));
    const Detector detector(hw, 1, threshold);

    std::vector<uint8_t> profile(static_cast<size_t>(n));
    for (int k = 0; k < rayCount; ++k) {
        const Ray ray = rayOf(k, step, startAngleDeg);
        for (int64_t m = 0; m < n; ++m) {
            const float r = radiusAt(float(m), outward, outerRadius, innerRadius);
            // Without this floor, -0.4 would truncate to cell 0 with a fraction of -0.4 and give a
            // negative weight.
            const float x = std::max(float(centreX) + r * ray.cosA, kFltEpsilon);
            const float y = std::max(float(centreY) + r * ray.sinA, kFltEpsilon);
            int xi, yi;
            float fx, fy;
            clampedCell(x, width - 2, xi, fx);
            clampedCell(y, height - 2, yi, fy);
            profile[size_t(m)] = bilinear(img, stride, xi, yi, fx, fy);
        }
        float pos;
        if (findStep(profile.data(), n, detector.h, detector.threshold, polarity, 0, pos)) {
            const float r = radiusAt(pos, outward, outerRadius, innerRadius);
            points[k] = {float(centreX) + r * ray.cosA, float(centreY) + r * ray.sinA};
        } else {
            // Nothing was preset here, so each miss has to be written explicitly.
            points[k] = kMissingEdgePoint;
        }
    }
    return true;
}

}  // namespace imaging
