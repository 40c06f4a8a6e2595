// CudaEnv: the process-wide GPU environment. It selects device 0, checks that
// it can be used, records the largest thread block and lends device memory by
// slot number. Created on first request and never torn down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/lock.h"
#include "cuda_seam.h"

namespace gpu {

class CudaEnv {
public:
    static constexpr int kSlotCount = 1024;
    static constexpr size_t kErrorCapacity = 255;

    // The singleton, created under cudaEnvLock on the first call on the
    // default seam. Throws std::bad_alloc when the slot table cannot be had.
    static CudaEnv* instance();

    // An environment of its own on the given back end (tests; the singleton).
    explicit CudaEnv(CudaSeam& seam);
    CudaEnv(const CudaEnv&) = delete;
    CudaEnv& operator=(const CudaEnv&) = delete;

    void build();
    bool isBuilt() const { return built_ != 0; }
    int maxThreadsPerBlock() const { return maxThreads_; }
    int totalCores() const { return totalCores_; }
    std::string lastError() const;

    int allocDevice(size_t bytes);   // slot number, or -1
    void* devicePtr(int slot);       // null for a free or invalid slot
    void freeDevice(int slot);

    CudaSeam& seam() const { return *seam_; }

private:
    void setLastError(const char* text);

    uint8_t built_ = 0;
    char lastError_[kErrorCapacity] = {};
    int32_t maxThreads_ = 0;
    int32_t totalCores_ = 0;
    mutable CriticalSectionLock lock_;
    std::unique_ptr<void*[]> slots_;
    CudaSeam* seam_;
};

// CUDA cores per multiprocessor of a compute capability.
int coresPerSM(int major, int minor);

}  // namespace gpu
