// The ordered candidate map of the coarse registration: positions keyed by
// 1 - score, so the first entry has the highest score. A key already present
// is raised by FLT_EPSILON until it is free, so no candidate is lost. A few
// dozen entries at most, held sorted in a vector.
#pragma once

#include <cstddef>
#include <vector>

namespace tarvik {

struct MapOffset {
    int dx = 0, dy = 0;
};

class CandidateMap {
public:
    struct Entry {
        double key;
        MapOffset at;
    };

    static constexpr double kKeyStep = 1.1920928955078125e-7;  // FLT_EPSILON

    void insert(double score, MapOffset at) {
        double key = 1.0 - score;
        auto slot = lowerBound(key);
        while (slot != entries_.end() && slot->key == key) {
            key += kKeyStep;
            slot = lowerBound(key);
        }
        entries_.insert(slot, Entry{key, at});
    }

    void removeLast() { entries_.pop_back(); }

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const Entry& operator[](size_t i) const { return entries_[i]; }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

private:
    std::vector<Entry>::iterator lowerBound(double key) {
        auto it = entries_.begin();
        while (it != entries_.end() && it->key < key) ++it;
        return it;
    }

    std::vector<Entry> entries_;
};

}  // namespace tarvik
