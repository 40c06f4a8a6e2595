/*
 * Runs tables of inputs with exact expected results against the small value types of the
 * inspection code: the choice of a width entry, the copying of host arrays, the tolerance factor,
 * the score conversion and the filter for flaw codes. The width table tests share the entries
 * helper, whose parameter values are all distinct, so a wrong entry or a shifted index shows up as
 * a wrong number. No test depends on another or on the order they run in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "inspection/records.h"

namespace {

using tarvik::InspectLimits;
using tarvik::InspectParams;
using tarvik::WidthTable;

// Each width becomes nine floats, the width itself and eight parameters. k also advances inside
// the inner loop, so no parameter value repeats: the first entry holds 101, 202 and so on to 808,
// and the second starts at 901.
std::vector<float> entries(std::initializer_list<float> widths) {
    std::vector<float> table;
    int k = 0;
    for (float w : widths) {
        table.push_back(w);
        for (int i = 1; i < 9; ++i) table.push_back(float(100 * ++k + i));
    }
    return table;
}

TEST(WidthTable, LookUpTable) {
    struct Case {
        const char* name;
        std::vector<float> table;
        float w;
        int entry;  // index of the entry in force, -1 for none
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"8, 12.5, 12.2 at 10: the best becomes 12, 12.2 is above it", entries({8.0f, 12.5f, 12.2f}), 10, 1},
        {"10.5 then 10.2: 10 is not above 10.2", entries({10.5f, 10.2f}), 9, 0},
        {"10.5 then 9.8 is taken", entries({10.5f, 9.8f}), 9, 1},
        {"every width at or below w", entries({4.0f, 10.0f, 7.5f}), 10, -1},
        {"narrower entries ahead of a wider one", entries({20.0f, 15.0f, 30.0f, 16.0f}), 12, 1},
        {"99999 and above are never taken", entries({99999.0f, 1e6f}), 5, -1},
        {"NaN width is never taken", entries({nan, 6.0f}), 5, 1},
        {"empty table", {}, 5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WidthTable table{c.table.empty() ? nullptr : c.table.data(), int(c.table.size() / 9)};
        const float* e = table.lookUp(c.w);
        if (c.entry < 0) {
            EXPECT_EQ(e, nullptr);
        } else {
            // The comparison is between addresses, so lookUp has to return a pointer into the
            // caller's table, at the width that opens the nine floats, and not to a copy.
            EXPECT_EQ(e, c.table.data() + 9 * c.entry);
        }
    }
    const std::vector<float> one = entries({12.0f});
    EXPECT_EQ((WidthTable{one.data(), 0}.lookUp(5)), nullptr) << "count 0 means no table";
}

TEST(WidthTable, EntryReplacesTheFirstEightParams) {
    std::vector<float> host(35);
    // The .5 keeps host values apart from the table's whole numbers, so a parameter that was not
    // replaced cannot pass as one that was. The entry's own width, table[0], is not among the
    // eight copied values.
    for (int k = 0; k < 35; ++k) host[k] = float(k) + 0.5f;
    const InspectParams p = InspectParams::fromHost(host.data(), 35);
    const std::vector<float> table = entries({12.0f});
    const InspectParams replaced = tarvik::withWidthEntry(p, table.data());
    const auto at = [](int k) { return static_cast<tarvik::InspectParam>(k); };
    for (int k = 0; k < 8; ++k) EXPECT_EQ(replaced[at(k)], table[k + 1]);
    for (int k = 8; k < 35; ++k) EXPECT_EQ(replaced[at(k)], p[at(k)]);
    const InspectParams kept = tarvik::withWidthEntry(p, nullptr);
    for (int k = 0; k < 35; ++k) EXPECT_EQ(kept[at(k)], p[at(k)]);
}

TEST(InspectSettings, MissingEntriesReadAsZero) {
    std::vector<float> host(40);
    // Starting at 1 leaves 0 free to mean only that an entry was missing.
    for (int k = 0; k < 40; ++k) host[k] = float(k + 1);
    struct Case {
        const char* name;
        const float* values;
        int count;
        int given;  // entries that come from the host
    };
    const Case cases[] = {
        {"nine settings", host.data(), 9, 9},
        {"all 35", host.data(), 35, 35},
        {"more than 35 are ignored", host.data(), 40, 35},
        {"count 0", host.data(), 0, 0},
        {"negative count", host.data(), -4, 0},
        {"no array", nullptr, 35, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InspectParams p = InspectParams::fromHost(c.values, c.count);
        for (int k = 0; k < InspectParams::kCount; ++k)
            EXPECT_EQ(p[static_cast<tarvik::InspectParam>(k)], k < c.given ? float(k + 1) : 0.0f)
                << "P[" << k << "]";
    }

    const int32_t limits[5] = {25, 7, 80, 4, 2};
    const InspectLimits given = InspectLimits::fromHost(limits);
    const auto at = [](int k) { return static_cast<tarvik::InspectLimit>(k); };
    for (int k = 0; k < 5; ++k) EXPECT_EQ(given[at(k)], limits[k]);
    const InspectLimits none = InspectLimits::fromHost(nullptr);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(none[at(k)], 0);
}

// The factor is 1 + percent / 100, held between 1 and 2: 25 gives 1.25, 250 stops at 2 and -30 at
// 1. The expected value for 7 is computed in float because EXPECT_EQ allows no rounding
// difference.
TEST(InspectSettings, WidthFactorClampsTheTolerance) {
    const std::pair<int32_t, float> cases[] = {
        {0, 1.0f}, {25, 1.25f}, {100, 2.0f}, {250, 2.0f}, {-30, 1.0f}, {7, 1.0f + 7.0f / 100.0f}};
    for (auto [l0, factor] : cases) {
        const int32_t limits[5] = {l0, 0, 0, 0, 0};
        EXPECT_EQ(tarvik::widthFactor(InspectLimits::fromHost(limits)), factor) << l0;
    }
}

// Scores are multiplied by 100 and cut toward zero, so 0.257 gives 25 and -0.009 gives 0. Products
// outside int32_t stop at its limits and NaN gives 0, inputs for which a bare cast has no defined
// result.
TEST(ReportScore, ConversionTable) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<float, int32_t> cases[] = {
        {0.999f, 99},
        {999.0f, 99900},
        {0.257f, 25},
        {-0.5f, -50},
        {-0.009f, 0},
        {0.0f, 0},
        {2e7f, 2000000000},
        {21474836.0f, std::numeric_limits<int32_t>::max()},  // the float product rounds to 2^31
        {3e7f, std::numeric_limits<int32_t>::max()},
        {-3e7f, std::numeric_limits<int32_t>::min()},
        {inf, std::numeric_limits<int32_t>::max()},
        {-inf, std::numeric_limits<int32_t>::min()},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (auto [s, expected] : cases) EXPECT_EQ(tarvik::reportScore(s), expected) << s;
}

TEST(FlawCodes, InternalCodesAreNeverReported) {
    const std::pair<int32_t, bool> cases[] = {
        {1, true},     {12, true},     {20, false},   {29, true},    {221, true},
        {1404, true},  {99998, true},  {99999, false}, {100000, false}, {0, false},
        {-5, false}};
    for (auto [code, reported] : cases) EXPECT_EQ(tarvik::isReportedFlawCode(code), reported) << code;
}

}  // namespace
