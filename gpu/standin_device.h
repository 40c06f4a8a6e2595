// A CPU stand-in for a CUDA device: host memory serves as device memory and a
// launch runs the kernel's per-thread function over every block and thread of
// its grid, one after the other. Tests choose whether a device is present and
// what it reports, and inject the failures of a real runtime.
#pragma once

#include <cstddef>
#include <mutex>
#include <set>

#include "cuda_seam.h"

namespace gpu {

struct StandinSettings {
    bool devicePresent = true;
    DeviceProperties properties{7, 5, 1024, 40, 0};
    CudaError getDeviceError = kCudaSuccess;         // injected failure of getDevice
    CudaError getPropertiesError = kCudaSuccess;     // injected failure of getDeviceProperties
    long failAllocationNumber = 0;                   // the k-th malloc (1-based) fails; 0: none
    CudaError launchError = kCudaSuccess;            // injected failure of every launch
};

class StandinDevice final : public CudaSeam {
public:
    explicit StandinDevice(StandinSettings settings = {});
    ~StandinDevice() override;

    CudaError setDevice(int device) override;
    CudaError getDevice(int* device) override;
    CudaError getDeviceProperties(DeviceProperties* props, int device) override;
    CudaError deviceReset() override;
    CudaError deviceSynchronize() override;
    CudaError malloc(void** ptr, size_t bytes) override;
    CudaError free(void* ptr) override;
    CudaError copyToDevice(void* deviceDst, const void* hostSrc, size_t bytes) override;
    CudaError copyToHost(void* hostDst, const void* deviceSrc, size_t bytes) override;
    CudaError memset(void* devicePtr, int value, size_t bytes) override;
    CudaError launch(const KernelLaunch& launch) override;
    const char* errorString(CudaError error) override;

    // What happened so far, for tests.
    int resetCount() const;
    int getDeviceCalls() const;
    int launchCount() const;
    long mallocCount() const;
    size_t liveAllocations() const;
    Dim3 lastGrid() const;
    Dim3 lastBlock() const;

private:
    bool isLive(const void* ptr) const;  // caller holds mutex_

    StandinSettings settings_;
    mutable std::mutex mutex_;
    std::set<const void*> live_;
    long mallocCount_ = 0;
    int resetCount_ = 0;
    int getDeviceCalls_ = 0;
    int launchCount_ = 0;
    Dim3 lastGrid_{0, 0, 0};
    Dim3 lastBlock_{0, 0, 0};
};

}  // namespace gpu
