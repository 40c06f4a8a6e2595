/*
 * Builds a patterned memory block in which one page is left unpopulated and registered with
 * userfaultfd, so a thread touching that page blocks until a handler thread supplies it. The
 * factory maps and fills the block, registers the page and starts the handler last, once all it
 * reads is in place. The handler counts faults and fills the page when the chosen one arrives. The
 * destructor wakes the handler through a pipe and joins it before releasing anything.
 */
#include "sennac/stalling_source.h"

#include <fcntl.h>
#include <linux/userfaultfd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#ifndef UFFD_USER_MODE_ONLY
#define UFFD_USER_MODE_ONLY 1
#endif

namespace sennac_test {
namespace {

// The page term keeps 4 KiB pages distinct, since 131 * 4096 is a multiple of 256: byte 0 is 1 and
// byte 4096 is 8. Data copied from the wrong page therefore shows up in a comparison.
uint8_t patternByte(size_t i) { return static_cast<uint8_t>((i * 131u + (i >> 12) * 7u + 1u) & 0xFF); }

int openUserfaultfd() {
    // Unprivileged processes may handle faults of user code only.
    int fd = static_cast<int>(syscall(SYS_userfaultfd, O_CLOEXEC | O_NONBLOCK | UFFD_USER_MODE_ONLY));
    // A kernel that does not know the user-mode flag rejects the call, so it is tried again
    // without it. The errno that create() reports is that of this second call.
    if (fd < 0) fd = static_cast<int>(syscall(SYS_userfaultfd, O_CLOEXEC | O_NONBLOCK));
    return fd;
}

}  // namespace

std::unique_ptr<StallingSource> StallingSource::create(size_t pagesBefore, size_t pagesAfter, int serveOnFault,
                                                       std::string& whyNot) {
    // Owned from the start, so each early return runs the destructor, which copes with a
    // half-built object through the null, -1 and not-joinable defaults.
    std::unique_ptr<StallingSource> source(new StallingSource);
    StallingSource& s = *source;
    s.pageSize_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    s.bytes_ = (pagesBefore + 1 + pagesAfter) * s.pageSize_;
    s.serveOnFault_ = serveOnFault;

    void* map = mmap(nullptr, s.bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) {
        whyNot = "mmap failed";
        return nullptr;
    }
    s.base_ = static_cast<uint8_t*>(map);
    s.stallingPage_ = s.base_ + pagesBefore * s.pageSize_;
    s.expected_.resize(s.bytes_);
    for (size_t i = 0; i < s.bytes_; ++i) s.expected_[i] = patternByte(i);
    // Fill every page but the stalling one, which must stay unpopulated.
    std::memcpy(s.base_, s.expected_.data(), pagesBefore * s.pageSize_);
    const size_t afterOffset = (pagesBefore + 1) * s.pageSize_;
    std::memcpy(s.base_ + afterOffset, s.expected_.data() + afterOffset, pagesAfter * s.pageSize_);

    s.uffd_ = openUserfaultfd();
    if (s.uffd_ < 0) {
        whyNot = std::string("userfaultfd refused: ") + std::strerror(errno);
        return nullptr;
    }
    uffdio_api api{};
    api.api = UFFD_API;
    // The API handshake has to come before any other request on the descriptor.
    if (ioctl(s.uffd_, UFFDIO_API, &api) != 0) {
        whyNot = std::string("UFFDIO_API refused: ") + std::strerror(errno);
        return nullptr;
    }
    uffdio_register reg{};
    reg.range.start = reinterpret_cast<uintptr_t>(s.stallingPage_);
    reg.range.len = s.pageSize_;
    reg.mode = UFFDIO_REGISTER_MODE_MISSING;
    if (ioctl(s.uffd_, UFFDIO_REGISTER, &reg) != 0) {
        whyNot = std::string("UFFDIO_REGISTER refused: ") + std::strerror(errno);
        return nullptr;
    }
    if (pipe2(s.wakePipe_, O_CLOEXEC) != 0) {
        whyNot = "pipe2 failed";
        return nullptr;
    }
    s.handler_ = std::thread([&s] { s.serveFaults(); });
    return source;
}

void StallingSource::serveFaults() {
    bool served = false;
    for (;;) {
        pollfd fds[2] = {{uffd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        uffd_msg msg;
        if (read(uffd_, &msg, sizeof msg) != static_cast<ssize_t>(sizeof msg)) continue;
        if (msg.event != UFFD_EVENT_PAGEFAULT) continue;
        // Counts from 1, to match serveOnFault_. With a value of 2, the first thread stays blocked
        // after its fault, and the second fault releases both if the first is still waiting.
        const int fault = faults_.fetch_add(1) + 1;
        if (served || serveOnFault_ == kNever || fault < serveOnFault_) continue;
        const size_t offset = static_cast<size_t>(stallingPage_ - base_);
        uffdio_copy copy{};
        copy.dst = reinterpret_cast<uintptr_t>(stallingPage_);
        copy.src = reinterpret_cast<uintptr_t>(expected_.data() + offset);
        copy.len = pageSize_;
        // EEXIST means the page is already present, which counts as served. After any other error
        // the next fault tries again.
        served = ioctl(uffd_, UFFDIO_COPY, &copy) == 0 || errno == EEXIST;
    }
}

StallingSource::~StallingSource() {
    if (handler_.joinable()) {
        const char stop = 1;
        (void)!write(wakePipe_[1], &stop, 1);
        handler_.join();
    }
    // Closed only after the join, because the handler polls and reads these descriptors until it
    // returns.
    for (int fd : {uffd_, wakePipe_[0], wakePipe_[1]})
        if (fd >= 0) close(fd);
    if (base_ != nullptr) munmap(base_, bytes_);
}

}  // namespace sennac_test
