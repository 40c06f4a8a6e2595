// The caller's SuspectRecord array as the search fills it, with the capacity
// rule: a record may be made only while (count + 1) x 6 <= capacity, the
// capacity counted in int32. The test counts the record about to be made, so
// at most capacity / 6 records are ever written.
#pragma once

#include <cstdint>

#include "tarvik.h"

namespace tarvik {

// Whether the record after `count` held ones would not fit; formed in 64
// bits so that no count or capacity can overflow it.
constexpr bool recordCapacityReached(int64_t count, int64_t capacity) {
    return (count + 1) * 6 > capacity;
}

class SuspectRecordList {
public:
    SuspectRecordList(SuspectRecord* slots, int capacity) : slots_(slots), capacity_(capacity) {}

    int size() const { return count_; }
    SuspectRecord* data() { return slots_; }
    const SuspectRecord* data() const { return slots_; }
    SuspectRecord& operator[](int i) { return slots_[i]; }
    const SuspectRecord& operator[](int i) const { return slots_[i]; }

    // The capacity rule for the next record.
    bool full() const { return recordCapacityReached(count_, capacity_); }

    // Appends when the rule allows it; a full list keeps the caller's array
    // as it is and returns false.
    bool append(const SuspectRecord& record) {
        if (full()) return false;
        slots_[count_++] = record;
        return true;
    }

    // Drops the records from index `count` on (count at most size()).
    void truncate(int count) {
        if (count >= 0 && count < count_) count_ = count;
    }

private:
    SuspectRecord* slots_;
    int capacity_;
    int count_ = 0;
};

}  // namespace tarvik
