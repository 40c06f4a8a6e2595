// A copy source with one page whose faults are handed to the test instead of
// being served by the kernel (userfaultfd), so that a worker reading it
// really hangs inside the copy. The page is served on a chosen fault, or
// never; serving it wakes every thread waiting on it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sennac_test {

class StallingSource {
public:
    static constexpr int kNever = 0;

    // pagesBefore filled pages, the stalling page, pagesAfter filled pages.
    // serveOnFault: the fault (1, 2, ...) on which the stalling page is
    // served, or kNever. Null, with the reason in whyNot, where the kernel
    // refuses userfaultfd.
    static std::unique_ptr<StallingSource> create(size_t pagesBefore, size_t pagesAfter, int serveOnFault,
                                                  std::string& whyNot);
    ~StallingSource();
    StallingSource(const StallingSource&) = delete;
    StallingSource& operator=(const StallingSource&) = delete;

    const uint8_t* data() const { return base_; }
    uint32_t size() const { return static_cast<uint32_t>(bytes_); }
    // What a complete copy holds once the stalling page is served.
    const std::vector<uint8_t>& expected() const { return expected_; }
    int faultsSeen() const { return faults_.load(); }

private:
    StallingSource() = default;
    void serveFaults();

    uint8_t* base_ = nullptr;
    size_t bytes_ = 0;
    uint8_t* stallingPage_ = nullptr;
    size_t pageSize_ = 0;
    int serveOnFault_ = kNever;
    int uffd_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::vector<uint8_t> expected_;
    std::atomic<int> faults_{0};
    std::thread handler_;
};

}  // namespace sennac_test
