// The few CUDA runtime calls the GPU code makes, behind one small interface.
//
// Two back ends implement it: the real runtime (seam_cuda.cpp, built when the
// toolkit is found) and a CPU stand-in device (standin_device.h), which runs
// kernels over their grid on the host and lets tests choose the device and
// inject failures. Error numbers are the runtime's own; 0 is success.
#pragma once

#include <cstddef>

namespace gpu {

using CudaError = int;

// Runtime error numbers the GPU code and the stand-in use.
inline constexpr CudaError kCudaSuccess = 0;
inline constexpr CudaError kCudaErrorInvalidValue = 1;
inline constexpr CudaError kCudaErrorMemoryAllocation = 2;
inline constexpr CudaError kCudaErrorInvalidConfiguration = 9;
inline constexpr CudaError kCudaErrorInsufficientDriver = 35;
inline constexpr CudaError kCudaErrorInvalidDeviceFunction = 98;
inline constexpr CudaError kCudaErrorNoDevice = 100;

inline constexpr int kComputeModeProhibited = 2;

struct Dim3 {
    unsigned x = 1, y = 1, z = 1;
};

struct DeviceProperties {
    int major = 0;
    int minor = 0;
    int maxThreadsPerBlock = 0;
    int multiProcessorCount = 0;
    int computeMode = 0;
};

// One kernel launch, described so that either back end can run it: the
// stand-in calls runThreadOnHost for every thread of the grid, the real
// runtime calls launchOnDevice (null when built without the toolkit).
struct KernelLaunch {
    Dim3 grid;
    Dim3 block;
    void (*runThreadOnHost)(const void* args, Dim3 blockIdx, Dim3 blockDim, Dim3 threadIdx) = nullptr;
    CudaError (*launchOnDevice)(Dim3 grid, Dim3 block, const void* args) = nullptr;
    const void* args = nullptr;
};

class CudaSeam {
public:
    virtual ~CudaSeam() = default;

    virtual CudaError setDevice(int device) = 0;
    virtual CudaError getDevice(int* device) = 0;
    virtual CudaError getDeviceProperties(DeviceProperties* props, int device) = 0;
    virtual CudaError deviceReset() = 0;
    virtual CudaError deviceSynchronize() = 0;

    virtual CudaError malloc(void** ptr, size_t bytes) = 0;
    virtual CudaError free(void* ptr) = 0;  // free(nullptr) creates the context
    virtual CudaError copyToDevice(void* deviceDst, const void* hostSrc, size_t bytes) = 0;
    virtual CudaError copyToHost(void* hostDst, const void* deviceSrc, size_t bytes) = 0;
    virtual CudaError memset(void* devicePtr, int value, size_t bytes) = 0;

    // Configures and launches; a configuration the device refuses launches nothing.
    virtual CudaError launch(const KernelLaunch& launch) = 0;

    virtual const char* errorString(CudaError error) = 0;
};

// The back end the process-wide GPU environment uses: the real runtime when the
// library was built with the toolkit, otherwise a stand-in with no device, so
// the library never runs "GPU" work on the CPU unawares.
CudaSeam& defaultSeam();

// Test hook: replaces the default back end (null restores the built-in one).
// Must be called before the process-wide environment is first created.
void setDefaultSeam(CudaSeam* seam);

// The real runtime's back end, or null in a build without the toolkit.
CudaSeam* runtimeSeam();

}  // namespace gpu
