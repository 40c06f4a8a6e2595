// The host's FlawReport array as the inspection fills it: its capacity is
// counted in int32, seven per report.
#pragma once

#include <cstdint>

#include "tarvik.h"

namespace tarvik {

class ReportList {
public:
    ReportList(FlawReport* reports, int capacityInt32)
        : reports_(reports), capacityInt32_(capacityInt32) {}

    // Whether one more report fits.
    bool hasRoom() const { return (int64_t(count_) + 1) * 7 <= capacityInt32_; }
    // Appends a report; the caller has checked hasRoom().
    void append(const FlawReport& report) { reports_[count_++] = report; }
    int count() const { return count_; }

private:
    FlawReport* reports_;
    int64_t capacityInt32_;
    int count_ = 0;
};

}  // namespace tarvik
