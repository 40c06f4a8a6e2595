// An example host of libtarvik.so. It does for one board what a host does:
// it corrects the CAD code image, searches the test image for suspected flaws
// against it, hands each suspect to the inspection as a candidate and prints
// the flaw reports.
//
//   inspect_board                  draws a board pair of its own, with a few
//                                  flaws on the test image, inspects it and
//                                  writes the test image and an overlay of the
//                                  reports as PNG files beside the program
//   inspect_board CAD TEST         inspects a pair read from 8-bit gray PNG or
//                                  PGM files of the same size: the CAD image's
//                                  values are CAD codes, and every non-zero
//                                  pixel of the test image is copper
//
// It uses nothing but the public header tarvik.h and the shared library.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tarvik.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_PNM
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

// ---- Settings of the suspected-flaw search ----------------------------------

constexpr int kSearchRadius = 3;           // an edge may lie up to 3 pixels from its counterpart
constexpr int kSearchMargin = 50;          // the test image's border band that is not searched
constexpr float kMatchThreshold = 0.8f;    // patch agreement above which an edge counts as matched
constexpr int kMergeDistance = 10;         // merge distance of suspects with a partial match
constexpr int kNearDistance = 50;          // proximity of suspects without any match
constexpr int kVetoHalfSize = 4;           // no suspect within 4 pixels of CAD background code 150
constexpr bool kVetoOn151 = true;          // ... nor of code 151
constexpr bool kExhaustiveSearch = false;  // a coarse registration that skips positions
constexpr int kSearchMode = 0;             // registration with a vertical margin of 30 rows
constexpr int kMaxSuspects = 2000;
// The registration slides the test image over the CAD image, which must be
// larger: the CAD is searched with this border of empty board around it.
constexpr int kCadBorder = 60;

// ---- Settings of the inspection ---------------------------------------------

// The entries of inspect's settings array, in order.
enum InspectSetting {
    kZoomedExtraRatio, kZoomedMissingRatio, kZoomedExtraWidth, kZoomedMissingWidth,
    kEnclosedVoidRatio, kLineWiderRatio, kLineNarrowerRatio, kClearanceNarrowerRatio,
    kLineRegionDifference, kUnusedSetting9, kRoundPadOutward, kRoundPadInward,
    kRoundPadRadiusPixels, kRoundPadRadiusRatio, kOtherExtra, kOtherMissing, kHoleInFeature,
    kRingHoleOffset, kRingGapDegrees, kClosedRingExtra, kClosedRingMissing, kOpenRingExtra,
    kOpenRingMissing, kRegionDifference, kRectPadExtra, kRectPadMissing, kHoleInRectPad,
    kRectPadHalfWidth, kRectPadWidthRatio, kRingHoleLargerRatio, kRingHoleSmallerRatio,
    kRingHoleLargerPixels, kRingHoleSmallerPixels, kIsolatedPieceExtra, kIsolatedPieceMissing,
    kInspectSettingCount
};
static_assert(kInspectSettingCount == 35, "inspect reads 35 settings");

struct SettingValue {
    InspectSetting setting;
    float value;
};

// The values this host inspects with: a flaw is reported when its measure
// reaches the value. Widths, deviations and sizes are in pixels; ratios are
// relative to the CAD.
constexpr SettingValue kInspectSettings[] = {
    {kZoomedExtraRatio, 0.25f},        // extra copper over a quarter of the copper expected
    {kZoomedMissingRatio, 0.25f},      // a quarter of the expected copper missing
    {kZoomedExtraWidth, 2.5f},         // extra copper 2.5 pixels wide
    {kZoomedMissingWidth, 2.5f},       // missing copper 2.5 pixels wide
    {kEnclosedVoidRatio, 0.3f},        // a void in a line, relative to the line's width
    {kLineWiderRatio, 0.25f},          // a line a quarter wider than drawn in the CAD
    {kLineNarrowerRatio, 0.25f},       // a line a quarter narrower
    {kClearanceNarrowerRatio, 0.25f},  // the gap between conductors a quarter narrower
    {kLineRegionDifference, 2.0f},     // copper differing from the CAD by 2 pixels at a line
    {kUnusedSetting9, 0.0f},           // not read
    {kRoundPadOutward, 2.5f},          // a round pad's outline 2.5 pixels too far out
    {kRoundPadInward, 2.5f},           // ... or in
    {kRoundPadRadiusPixels, 2.5f},     // a round pad's radius 2.5 pixels off
    {kRoundPadRadiusRatio, 0.25f},     // ... or a quarter off
    {kOtherExtra, 2.5f},               // extra copper 2.5 pixels wide at other CAD material
    {kOtherMissing, 2.5f},             // missing copper there
    {kHoleInFeature, 4.0f},            // a hole of 4 pixels in a feature
    {kRingHoleOffset, 2.5f},           // a ring's hole 2.5 pixels off its centre
    {kRingGapDegrees, 30.0f},          // a gap of 30 degrees in a ring
    {kClosedRingExtra, 2.5f},          // extra copper 2.5 pixels wide at a ring
    {kClosedRingMissing, 2.5f},        // missing copper at a ring
    {kOpenRingExtra, 2.5f},            // the same at a ring with a line attached
    {kOpenRingMissing, 2.5f},
    {kRegionDifference, 2.0f},      // copper differing from the CAD by 2 pixels elsewhere
    {kRectPadExtra, 2.5f},          // extra copper 2.5 pixels wide at a rectangular pad
    {kRectPadMissing, 2.5f},        // missing copper at a rectangular pad
    {kHoleInRectPad, 4.0f},         // a hole of 4 pixels in a rectangular pad
    {kRectPadHalfWidth, 2.5f},      // a rectangular pad's half-width 2.5 pixels off
    {kRectPadWidthRatio, 0.25f},    // ... or its width a quarter off
    {kRingHoleLargerRatio, 0.0f},   // 0 in all four: no check of ring holes
    {kRingHoleSmallerRatio, 0.0f},  //   against a drilled-hole list
    {kRingHoleLargerPixels, 0.0f},
    {kRingHoleSmallerPixels, 0.0f},
    {kIsolatedPieceExtra, 2.5f},  // the same at an isolated piece of other material
    {kIsolatedPieceMissing, 2.5f},
};

// The entries of inspect's limits block, in order.
enum InspectLimit {
    kWidthTolerancePercent, kUnusedLimit1, kIsolatedPieceReach, kThinCadLine, kThinImageLine,
    kInspectLimitCount
};

struct LimitValue {
    InspectLimit limit;
    int32_t value;
};

constexpr LimitValue kInspectLimits[] = {
    {kWidthTolerancePercent, 10},  // 10% more width allowed where a line bends
    {kUnusedLimit1, 0},            // not read
    {kIsolatedPieceReach, 0},      // other CAD material is never taken for an isolated piece
    {kThinCadLine, 0},             // no separate rule for thin lines
    {kThinImageLine, 0},
};

constexpr int kSuppressRadius = 20;    // after a report, candidates within 20 pixels are dropped
constexpr bool kNear151Checks = true;  // no empty or split report next to CAD code 151
constexpr int kMaxReports = 200;

// ---- Flaw codes --------------------------------------------------------------

struct FlawName {
    int32_t code;
    const char* name;
};

constexpr FlawName kFlawNames[] = {
    {1, "empty or broken line"},
    {2, "split: joins CAD pieces"},
    {3, "enclosed void"},
    {4, "hole in a feature"},
    {5, "region difference at a line"},
    {6, "round pad radius off by ratio"},
    {7, "round pad radius off in pixels"},
    {8, "round pad extra copper"},
    {9, "round pad missing copper"},
    {10, "ring hole off centre"},
    {11, "ring gap"},
    {12, "drilled hole missing"},
    {14, "closed ring extra copper"},
    {15, "closed ring missing copper"},
    {16, "open ring extra copper"},
    {17, "open ring missing copper"},
    {18, "other material missing copper"},
    {19, "other material extra copper"},
    {23, "clearance narrowed"},
    {24, "rectangular pad missing copper"},
    {25, "rectangular pad extra copper"},
    {26, "hole in a rectangular pad"},
    {27, "rectangular pad width off by ratio"},
    {28, "rectangular pad half-width off"},
    {29, "region difference"},
    {180, "isolated piece missing copper"},
    {190, "isolated piece extra copper"},
    {200, "missing copper by ratio"},
    {201, "missing copper by width"},
    {210, "extra copper by ratio"},
    {211, "extra copper by width"},
    {220, "line wider"},
    {221, "line narrower"},
    {1401, "ring hole larger by ratio"},
    {1402, "ring hole smaller by ratio"},
    {1403, "ring hole larger in pixels"},
    {1404, "ring hole smaller in pixels"},
};

const char* flawName(int32_t code) {
    for (const FlawName& f : kFlawNames)
        if (f.code == code) return f.name;
    return "unknown";
}

// ---- Images ------------------------------------------------------------------

struct Gray {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;

    Gray(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}
    uint8_t* data() { return pixels.data(); }
    const uint8_t* data() const { return pixels.data(); }
    uint8_t& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Reads an 8-bit gray image; on failure says why, naming the file.
bool readGray(const char* path, const char* what, Gray* out) {
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(path, &w, &h, &channels, 1);
    if (!data) {
        std::fprintf(stderr, "cannot read the %s image %s: %s\n", what, path,
                     stbi_failure_reason());
        return false;
    }
    *out = Gray(w, h);
    std::copy(data, data + size_t(w) * size_t(h), out->pixels.begin());
    stbi_image_free(data);
    return true;
}

// ---- The board drawn in code -------------------------------------------------

constexpr uint8_t kRectPad = 160, kLine = 170, kRoundPad = 180;

struct Pt {
    double x, y;
};

// A pixel (x, y) belongs to a shape when the point (x, y) lies inside it.
struct Shape {
    enum Kind { Capsule, Box, Disc, Annulus } kind;
    Pt a, b;        // capsule ends; box corners; disc and annulus centre in a
    double r1 = 0;  // capsule half-width, disc radius, annulus outer radius
    double r2 = 0;  // annulus inner radius

    bool covers(double x, double y) const {
        switch (kind) {
            case Capsule: {
                const double vx = b.x - a.x, vy = b.y - a.y, len2 = vx * vx + vy * vy;
                const double t =
                    len2 > 0 ? std::clamp(((x - a.x) * vx + (y - a.y) * vy) / len2, 0.0, 1.0) : 0;
                return std::hypot(x - (a.x + t * vx), y - (a.y + t * vy)) <= r1;
            }
            case Box:
                return x >= a.x && x <= b.x && y >= a.y && y <= b.y;
            case Disc:
                return std::hypot(x - a.x, y - a.y) <= r1;
            case Annulus: {
                const double d = std::hypot(x - a.x, y - a.y);
                return d <= r1 && d > r2;
            }
        }
        return false;
    }
};

Shape line(Pt a, Pt b, double width) { return {Shape::Capsule, a, b, width / 2}; }
Shape box(Pt topLeft, Pt bottomRight) { return {Shape::Box, topLeft, bottomRight}; }
Shape disc(Pt centre, double radius) { return {Shape::Disc, centre, {}, radius}; }
Shape ring(Pt centre, double outer, double inner) {
    return {Shape::Annulus, centre, {}, outer, inner};
}

// Paints a shape moved by (dx, dy).
void paint(Gray& g, const Shape& s, uint8_t value, int dx = 0, int dy = 0) {
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (s.covers(x - dx, y - dy)) g.at(x, y) = value;
}

struct DrawnFlaw {
    const char* kind;
    Pt at;  // in the test image
};

struct Board {
    Gray cad, test;
    int shiftX, shiftY;  // where the test image shows the board
    std::vector<DrawnFlaw> flaws;
};

// A board of lines, pads and a ring, and a test image of it moved by a few
// pixels, with an open, a short, a pin-hole, a nick and a protrusion.
Board drawBoard() {
    const int width = 560, height = 420, shiftX = 4, shiftY = 3;
    struct Feature {
        Shape shape;
        uint8_t code;
    };
    const Feature features[] = {
        {box({60, 70}, {100, 110}), kRectPad},
        {line({100, 90}, {330, 90}, 10), kLine},
        {disc({350, 90}, 18), kRoundPad},
        {line({368, 90}, {470, 90}, 8), kLine},
        {box({470, 70}, {505, 110}), kRectPad},
        {ring({160, 210}, 26, 11), kRoundPad},
        {line({185, 210}, {300, 210}, 8), kLine},
        {line({300, 210}, {330, 250}, 8), kLine},
        {line({420, 140}, {420, 200}, 6), kLine},
        {line({420, 200}, {470, 240}, 6), kLine},
        {line({220, 290}, {470, 290}, 8), kLine},
        {line({220, 312}, {470, 312}, 8), kLine},
        {box({70, 290}, {130, 345}), kRectPad},
        {line({130, 318}, {200, 318}, 6), kLine},
    };
    struct Flaw {
        const char* kind;
        Shape shape;
        bool adds;  // copper added, or taken away
        Pt at;      // on the board
    };
    const Flaw flaws[] = {
        {"open", line({220, 80}, {220, 100}, 6), false, {220, 90}},
        {"short", line({360, 290}, {360, 312}, 6), true, {360, 301}},
        {"pin-hole", disc({100, 318}, 3), false, {100, 318}},
        {"nick", disc({260, 214}, 4), false, {260, 214}},
        {"protrusion", disc({424, 170}, 5), true, {424, 170}},
    };
    Board board{Gray(width, height), Gray(width, height), shiftX, shiftY, {}};
    for (const Feature& f : features) {
        paint(board.cad, f.shape, f.code);
        paint(board.test, f.shape, 255, shiftX, shiftY);
    }
    for (const Flaw& f : flaws) {
        paint(board.test, f.shape, f.adds ? 255 : 0, shiftX, shiftY);
        board.flaws.push_back({f.kind, {f.at.x + shiftX, f.at.y + shiftY}});
    }
    return board;
}

// ---- The road of one inspection ----------------------------------------------

struct Inspection {
    int32_t origin[2] = {0, 0};  // the CAD position of the test image's top-left pixel
    float registrationScore = 0;
    int suspects = 0;
    std::vector<FlawReport> reports;
};

// Corrects the CAD in place, searches the test image for suspects and
// inspects each of them.
Inspection inspectBoard(Gray& cad, const Gray& test) {
    Inspection result;
    correctInvalidLines(cad.data(), cad.width, cad.width, cad.height);
    correctCAD(cad.data(), cad.width, cad.width, cad.height);

    // The search changes the test image and both masks; it gets copies.
    Gray searchCad(cad.width + 2 * kCadBorder, cad.height + 2 * kCadBorder);
    for (int y = 0; y < cad.height; ++y)
        std::copy_n(&cad.pixels[size_t(y) * size_t(cad.width)], cad.width,
                    &searchCad.at(kCadBorder, y + kCadBorder));
    Gray cadMask(searchCad.width, searchCad.height);
    Gray searchImage = test;
    Gray imageMask(test.width, test.height);
    std::vector<SuspectRecord> suspects(kMaxSuspects);
    TileOffsetGrid tiles{};
    result.suspects = findSuspectedFlaws(
        searchCad.data(), cadMask.data(), searchCad.width, searchCad.width, searchCad.height,
        searchImage.data(), imageMask.data(), test.width, test.width, test.height, kSearchRadius,
        kSearchMargin, kMatchThreshold, result.origin, &result.registrationScore, kMergeDistance,
        kNearDistance, kVetoHalfSize, kVetoOn151, suspects.data(), 6 * kMaxSuspects, &tiles,
        kExhaustiveSearch, kSearchMode);
    result.origin[0] -= kCadBorder;
    result.origin[1] -= kCadBorder;

    // One candidate per suspect, at the same point in both images.
    std::vector<CandidatePair> candidates;
    for (int i = 0; i < result.suspects; ++i) {
        const SuspectRecord& s = suspects[size_t(i)];
        candidates.push_back({float(s.cadX - kCadBorder), float(s.cadY - kCadBorder), float(s.imgX),
                              float(s.imgY), 0.0f});
    }
    float settings[kInspectSettingCount] = {};
    for (const SettingValue& s : kInspectSettings) settings[s.setting] = s.value;
    int32_t limits[kInspectLimitCount] = {};
    for (const LimitValue& l : kInspectLimits) limits[l.limit] = l.value;
    const int32_t holeOrigin[2] = {0, 0};

    result.reports.resize(kMaxReports);
    const int count = inspect(
        cad.data(), nullptr, cad.width, cad.width, cad.height, test.data(), test.width, test.width,
        test.height, result.origin[0], result.origin[1], settings, kInspectSettingCount,
        candidates.data(), int(candidates.size()), kSuppressRadius, 0, result.reports.data(),
        7 * kMaxReports, &tiles, kNear151Checks, nullptr, 0, holeOrigin, nullptr, 0, 0, limits);
    result.reports.resize(size_t(std::max(count, 0)));
    return result;
}

void printInspection(const Inspection& r) {
    std::printf(
        "Suspected-flaw search: test image at CAD (%d, %d), registration score %.3f, %d suspects\n",
        r.origin[0], r.origin[1], double(r.registrationScore), r.suspects);
    std::printf("Flaw reports:\n");
    std::printf("  %4s  %-34s  %6s  %-12s  %s\n", "code", "flaw", "score", "image", "CAD");
    for (const FlawReport& f : r.reports) {
        char image[32], cadPoint[32];
        std::snprintf(image, sizeof image, "(%d, %d)", f.imgX, f.imgY);
        std::snprintf(cadPoint, sizeof cadPoint, "(%d, %d)", f.cadX, f.cadY);
        std::printf("  %4d  %-34s  %6.2f  %-12s  %s\n", f.code, flawName(f.code), f.score / 100.0,
                    image, cadPoint);
    }
    std::printf("%zu flaw report%s\n", r.reports.size(), r.reports.size() == 1 ? "" : "s");
}

// ---- Pictures ------------------------------------------------------------------

// The test image in colour (copper on a green board) with a red square
// around each report.
bool writeOverlay(const std::string& path, const Gray& test,
                  const std::vector<FlawReport>& reports) {
    std::vector<uint8_t> rgb(size_t(test.width) * size_t(test.height) * 3);
    for (size_t i = 0; i < test.pixels.size(); ++i) {
        const bool copper = test.pixels[i] != 0;
        rgb[3 * i + 0] = copper ? 210 : 20;
        rgb[3 * i + 1] = copper ? 150 : 70;
        rgb[3 * i + 2] = copper ? 60 : 40;
    }
    const int half = 12;
    for (const FlawReport& f : reports)
        for (int y = f.imgY - half; y <= f.imgY + half; ++y)
            for (int x = f.imgX - half; x <= f.imgX + half; ++x) {
                const bool outline =
                    std::abs(x - f.imgX) >= half - 1 || std::abs(y - f.imgY) >= half - 1;
                if (!outline || x < 0 || y < 0 || x >= test.width || y >= test.height) continue;
                uint8_t* p = &rgb[(size_t(y) * size_t(test.width) + size_t(x)) * 3];
                p[0] = 255;
                p[1] = 30;
                p[2] = 30;
            }
    return stbi_write_png(path.c_str(), test.width, test.height, 3, rgb.data(), test.width * 3);
}

// The folder of this program, where its pictures go.
std::filesystem::path programFolder() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
}

int runOwnBoard() {
    Board board = drawBoard();
    std::printf("Board drawn in code: %d x %d pixels; the test image shows it moved by (%d, %d)\n",
                board.cad.width, board.cad.height, board.shiftX, board.shiftY);
    std::printf("and has %zu flaws drawn on it:\n", board.flaws.size());
    for (const DrawnFlaw& f : board.flaws)
        std::printf("  drawn  %-10s  at image (%d, %d)\n", f.kind, int(f.at.x), int(f.at.y));
    const Inspection result = inspectBoard(board.cad, board.test);
    printInspection(result);

    const std::filesystem::path folder = programFolder();
    const std::string testPath = (folder / "inspect_board_test.png").string();
    const std::string overlayPath = (folder / "inspect_board_overlay.png").string();
    if (!stbi_write_png(testPath.c_str(), board.test.width, board.test.height, 1, board.test.data(),
                        board.test.width)) {
        std::fprintf(stderr, "cannot write %s\n", testPath.c_str());
        return 1;
    }
    if (!writeOverlay(overlayPath, board.test, result.reports)) {
        std::fprintf(stderr, "cannot write %s\n", overlayPath.c_str());
        return 1;
    }
    std::printf("Wrote the test image to %s\nand the reports marked on it to %s\n",
                testPath.c_str(), overlayPath.c_str());
    return 0;
}

int runFiles(const char* cadPath, const char* testPath) {
    Gray cad(0, 0), test(0, 0);
    if (!readGray(cadPath, "CAD", &cad) || !readGray(testPath, "test", &test)) return 1;
    if (cad.width != test.width || cad.height != test.height) {
        std::fprintf(stderr, "the test image %s is %d x %d pixels, the CAD image %s %d x %d\n",
                     testPath, test.width, test.height, cadPath, cad.width, cad.height);
        return 1;
    }
    printInspection(inspectBoard(cad, test));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 1) return runOwnBoard();
        if (argc == 3) return runFiles(argv[1], argv[2]);
        std::fprintf(stderr, "usage: %s [CAD-image test-image]\n", argv[0]);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "inspect_board: %s\n", e.what());
        return 1;
    }
}
