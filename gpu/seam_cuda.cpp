// The seam served by the real CUDA runtime.
#include "seam_cuda.h"

#include <cuda_runtime_api.h>

namespace gpu {

CudaError RuntimeSeam::setDevice(int device) { return cudaSetDevice(device); }

CudaError RuntimeSeam::getDevice(int* device) { return cudaGetDevice(device); }

// Collects two runtime queries, since the compute mode is read as a device attribute. props is
// written only after both succeed, so a failure leaves the caller's struct as it was.
CudaError RuntimeSeam::getDeviceProperties(DeviceProperties* props, int device) {
    cudaDeviceProp prop{};
    cudaError_t e = cudaGetDeviceProperties(&prop, device);
    if (e != cudaSuccess) return e;
    int mode = 0;
    e = cudaDeviceGetAttribute(&mode, cudaDevAttrComputeMode, device);
    if (e != cudaSuccess) return e;
    props->major = prop.major;
    props->minor = prop.minor;
    props->maxThreadsPerBlock = prop.maxThreadsPerBlock;
    props->multiProcessorCount = prop.multiProcessorCount;
    props->computeMode = mode;
    return kCudaSuccess;
}

CudaError RuntimeSeam::deviceReset() { return cudaDeviceReset(); }

CudaError RuntimeSeam::deviceSynchronize() { return cudaDeviceSynchronize(); }

CudaError RuntimeSeam::malloc(void** ptr, size_t bytes) { return cudaMalloc(ptr, bytes); }

CudaError RuntimeSeam::free(void* ptr) { return cudaFree(ptr); }

CudaError RuntimeSeam::copyToDevice(void* deviceDst, const void* hostSrc, size_t bytes) {
    return cudaMemcpy(deviceDst, hostSrc, bytes, cudaMemcpyHostToDevice);
}

// cudaMemcpy returns after the bytes have arrived, so hostDst can be read as soon as this
// succeeds.
CudaError RuntimeSeam::copyToHost(void* hostDst, const void* deviceSrc, size_t bytes) {
    return cudaMemcpy(hostDst, deviceSrc, bytes, cudaMemcpyDeviceToHost);
}

CudaError RuntimeSeam::memset(void* devicePtr, int value, size_t bytes) {
    return cudaMemset(devicePtr, value, bytes);
}

// A kernel without a device launcher gives an error code instead of a call through null. Otherwise
// the launcher's own result is passed on.
CudaError RuntimeSeam::launch(const KernelLaunch& launch) {
    if (launch.launchOnDevice == nullptr) return kCudaErrorInvalidDeviceFunction;
    return launch.launchOnDevice(launch.grid, launch.block, launch.args);
}

// The cast undoes the implicit conversion made by the other methods, so CudaError values have to
// keep the runtime's numbering.
const char* RuntimeSeam::errorString(CudaError error) {
    return cudaGetErrorString(static_cast<cudaError_t>(error));
}

}  // namespace gpu
