// The system's one mutual-exclusion primitive and its scoped holder.
//
// CriticalSectionLock behaves like a critical section: the owning thread may
// enter it again, and every entry is matched by one release. On Linux that is
// a recursive mutex. Header-only, so each library compiles its own copy.
#pragma once

#include <mutex>

namespace gpu {

class CriticalSectionLock {
public:
    CriticalSectionLock() = default;
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

// Holds a lock from construction to destruction, so every return and every
// exception leaving the guarded stretch releases it exactly once.
class LockGuard {
public:
    explicit LockGuard(CriticalSectionLock* lock) : lock_(lock) { lock_->lock(); }
    ~LockGuard() { lock_->unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    CriticalSectionLock* lock_;
};

}  // namespace gpu
