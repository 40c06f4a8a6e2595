// Golden outputs: every recorded input keeps a 64-bit FNV-1a digest of the
// exact bytes of its outputs, and lines of text that show those outputs one
// record to a line, so that a change can be counted report by report.
//
// A test collects the inputs of one group in a GoldenBook and checks them
// against the kept table of digests; with the environment variable
// TARVIK_GOLDEN_DUMP set to a path, every book is also written there as
// text (the file is started afresh by the first book of the process).
#pragma once

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace golden {

inline constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
inline constexpr uint64_t kFnvPrime = 0x100000001b3ull;

inline uint64_t fnv1a(const void* data, size_t size, uint64_t h = kFnvOffset) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * kFnvPrime;
    return h;
}

inline std::string hex64(uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, v);
    return text;
}

// A digest as kept in the table.
struct Golden {
    const char* name;
    uint64_t digest;
};

// The outputs of one input.
class GoldenInput {
public:
    explicit GoldenInput(std::string name) : name_(std::move(name)) {}

    // Feeds bytes to the digest, preceded by their count.
    void bytes(const void* data, size_t size) {
        const uint64_t n = size;
        digest_ = fnv1a(&n, sizeof n, digest_);
        digest_ = fnv1a(data, size, digest_);
    }
    template <typename T>
    void value(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes(&v, sizeof v);
    }
    template <typename T>
    void values(const std::vector<T>& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes(v.data(), v.size() * sizeof(T));
    }

    // A line of the text.
    __attribute__((format(printf, 2, 3))) void line(const char* format, ...) {
        va_list args;
        va_start(args, format);
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        lines_.emplace_back(text);
    }

    // A buffer into the digest, and a line with its size and its own digest.
    void buffer(const char* label, const void* data, size_t size) {
        bytes(data, size);
        line("%s: %zu bytes, digest %s", label, size, hex64(fnv1a(data, size)).c_str());
    }

    const std::string& name() const { return name_; }
    uint64_t digest() const { return digest_; }
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::string name_;
    uint64_t digest_ = kFnvOffset;
    std::vector<std::string> lines_;
};

// The inputs of one group ("group/..." names), checked against the table.
class GoldenBook {
public:
    explicit GoldenBook(std::string group) : group_(std::move(group)) {}

    GoldenInput& add(const std::string& name) {
        inputs_.emplace_back(group_ + "/" + name);
        return inputs_.back();
    }
    size_t size() const { return inputs_.size(); }

    // Every input of the book must have its digest in the table and every
    // entry of the table for this group an input; a failure names the input.
    void check(const Golden* table, size_t tableSize) const {
        write();
        std::map<std::string, uint64_t> kept;
        for (size_t i = 0; i < tableSize; ++i)
            if (std::string(table[i].name).starts_with(group_ + "/"))
                kept[table[i].name] = table[i].digest;
        std::map<std::string, int> seen;
        for (const GoldenInput& in : inputs_) {
            if (++seen[in.name()] > 1) ADD_FAILURE() << in.name() << ": recorded twice";
            const auto it = kept.find(in.name());
            if (it == kept.end()) {
                ADD_FAILURE() << in.name() << ": no golden digest (a new input?), digest "
                              << hex64(in.digest());
                continue;
            }
            if (it->second != in.digest())
                ADD_FAILURE() << in.name() << ": digest " << hex64(in.digest())
                              << ", golden " << hex64(it->second) << kHowToDump;
        }
        for (const auto& [name, digest] : kept)
            if (!seen.count(name)) ADD_FAILURE() << name << ": golden input not recorded";
    }

private:
    static constexpr const char* kHowToDump =
        " (scripts/golden-dump.sh writes every output as text, to diff against a dump of the "
        "code before)";

    void write() const {
        const char* path = std::getenv("TARVIK_GOLDEN_DUMP");
        if (!path || !*path) return;
        static bool started = false;
        FILE* f = std::fopen(path, started ? "a" : "w");
        started = true;
        if (!f) {
            ADD_FAILURE() << "cannot write " << path;
            return;
        }
        for (const GoldenInput& in : inputs_) {
            std::fprintf(f, "== %s %s\n", in.name().c_str(), hex64(in.digest()).c_str());
            for (const std::string& l : in.lines()) std::fprintf(f, "%s\n", l.c_str());
        }
        std::fclose(f);
    }

    std::string group_;
    std::deque<GoldenInput> inputs_;  // add() hands out references that later adds keep
};

}  // namespace golden
