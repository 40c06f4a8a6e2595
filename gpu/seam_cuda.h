// The seam forwarded to the real CUDA runtime (built when the toolkit is found).
#pragma once

#include "cuda_seam.h"

namespace gpu {

// Mostly one cuda* call per method, with the runtime's code handed back. launch differs by calling
// the kernel's own launcher. The class has no fields: the current device is kept by the runtime
// per host thread, so one instance can serve all callers.
class RuntimeSeam final : public CudaSeam {
public:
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
};

}  // namespace gpu
