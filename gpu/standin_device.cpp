/*
 * Imitates a CUDA device in host memory: device pointers are heap blocks recorded in live_, and a
 * launch calls the kernel function for one thread after another on the caller's thread. The
 * settings decide whether a device exists and which calls fail. One mutex guards live_, the
 * counters and the last launch layout, but it is released before data is copied or kernels run. A
 * buffer must therefore not be freed while another thread is still using it.
 */
#include "standin_device.h"

#include <cstdlib>
#include <cstring>

namespace gpu {

StandinDevice::StandinDevice(StandinSettings settings) : settings_(settings) {}

// Releases the blocks that were never passed to free(). It takes no lock, so no other thread may
// still be using the object.
StandinDevice::~StandinDevice() {
    for (const void* p : live_) std::free(const_cast<void*>(p));
}

CudaError StandinDevice::setDevice(int device) {
    if (!settings_.devicePresent) return kCudaErrorNoDevice;
    return device == 0 ? kCudaSuccess : kCudaErrorInvalidValue;
}

CudaError StandinDevice::getDevice(int* device) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // Counted before the checks, so failed calls are included.
        ++getDeviceCalls_;
    }
    // The injected error takes precedence over a missing device, and the output is written only on
    // success.
    if (settings_.getDeviceError != kCudaSuccess) return settings_.getDeviceError;
    if (!settings_.devicePresent) return kCudaErrorNoDevice;
    *device = 0;
    return kCudaSuccess;
}

CudaError StandinDevice::getDeviceProperties(DeviceProperties* props, int device) {
    if (settings_.getPropertiesError != kCudaSuccess) return settings_.getPropertiesError;
    if (!settings_.devicePresent) return kCudaErrorNoDevice;
    if (device != 0) return kCudaErrorInvalidValue;
    *props = settings_.properties;
    return kCudaSuccess;
}

CudaError StandinDevice::deviceReset() {
    std::lock_guard<std::mutex> hold(mutex_);
    // Only the call is counted. Blocks in live_ stay allocated and their pointers remain usable.
    ++resetCount_;
    return settings_.devicePresent ? kCudaSuccess : kCudaErrorNoDevice;
}

CudaError StandinDevice::deviceSynchronize() {
    // launch() returns only after its last thread has run, so there is never pending work to wait
    // for.
    return settings_.devicePresent ? kCudaSuccess : kCudaErrorNoDevice;
}

CudaError StandinDevice::malloc(void** ptr, size_t bytes) {
    std::lock_guard<std::mutex> hold(mutex_);
    ++mallocCount_;
    if (!settings_.devicePresent) return kCudaErrorNoDevice;
    // Calls are numbered from 1, and zero-byte requests count too. With a setting of 3, the third
    // call fails and the fourth goes through again; 0 turns the injection off.
    if (settings_.failAllocationNumber != 0 && mallocCount_ == settings_.failAllocationNumber)
        return kCudaErrorMemoryAllocation;
    // Like the runtime, a zero-byte request succeeds with a null pointer.
    if (bytes == 0) {
        *ptr = nullptr;
        return kCudaSuccess;
    }
    // The std:: qualifier matters, because a plain malloc would name this member function.
    void* p = std::malloc(bytes);
    if (p == nullptr) return kCudaErrorMemoryAllocation;
    live_.insert(p);
    *ptr = p;
    return kCudaSuccess;
}

CudaError StandinDevice::free(void* ptr) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (ptr == nullptr) return settings_.devicePresent ? kCudaSuccess : kCudaErrorNoDevice;
    // Removing the entry first means a second free of the same pointer, or a pointer this device
    // never gave out, returns an error and does not reach std::free.
    if (live_.erase(ptr) == 0) return kCudaErrorInvalidValue;
    std::free(ptr);
    return kCudaSuccess;
}

// The caller must already hold mutex_, which is not recursive and so cannot be locked again here.
// Only the start address of a block matches; a pointer into its middle is not live.
bool StandinDevice::isLive(const void* ptr) const { return live_.count(ptr) != 0; }

CudaError StandinDevice::copyToDevice(void* deviceDst, const void* hostSrc, size_t bytes) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (!isLive(deviceDst)) return kCudaErrorInvalidValue;
    }
    std::memcpy(deviceDst, hostSrc, bytes);
    return kCudaSuccess;
}

CudaError StandinDevice::copyToHost(void* hostDst, const void* deviceSrc, size_t bytes) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (!isLive(deviceSrc)) return kCudaErrorInvalidValue;
    }
    std::memcpy(hostDst, deviceSrc, bytes);
    return kCudaSuccess;
}

CudaError StandinDevice::memset(void* devicePtr, int value, size_t bytes) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (!isLive(devicePtr)) return kCudaErrorInvalidValue;
    }
    std::memset(devicePtr, value, bytes);
    return kCudaSuccess;
}

CudaError StandinDevice::launch(const KernelLaunch& launch) {
    const Dim3 g = launch.grid;
    const Dim3 b = launch.block;
    {
        // Every refusal returns before the counter and the last layout change, so those describe
        // accepted launches only.
        std::lock_guard<std::mutex> hold(mutex_);
        if (!settings_.devicePresent) return kCudaErrorNoDevice;
        if (settings_.launchError != kCudaSuccess) return settings_.launchError;
        // Widened before multiplying, since 65536 x 65536 would wrap to 0 in 32 bits. With a limit
        // of 1024, a 32 x 32 block passes and a 33 x 33 block (1089 threads) is refused.
        const unsigned long long threads =
            static_cast<unsigned long long>(b.x) * b.y * b.z;
        if (g.x == 0 || g.y == 0 || g.z == 0 || threads == 0 ||
            threads > static_cast<unsigned long long>(settings_.properties.maxThreadsPerBlock))
            return kCudaErrorInvalidConfiguration;
        if (launch.runThreadOnHost == nullptr) return kCudaErrorInvalidDeviceFunction;
        ++launchCount_;
        lastGrid_ = g;
        lastBlock_ = b;
    }
    // Blocks run one by one, with x varying fastest, and each thread finishes before the next
    // starts. A kernel whose threads wait for each other could not run this way. A 4 x 2 grid of
    // 32 x 32 blocks gives 8192 calls.
    for (unsigned bz = 0; bz < g.z; ++bz)
        for (unsigned by = 0; by < g.y; ++by)
            for (unsigned bx = 0; bx < g.x; ++bx)
                for (unsigned tz = 0; tz < b.z; ++tz)
                    for (unsigned ty = 0; ty < b.y; ++ty)
                        for (unsigned tx = 0; tx < b.x; ++tx)
                            launch.runThreadOnHost(launch.args, Dim3{bx, by, bz}, b,
                                                   Dim3{tx, ty, tz});
    return kCudaSuccess;
}

// Returns string literals, so the caller never frees the text and it outlives the device.
const char* StandinDevice::errorString(CudaError error) {
    switch (error) {
        case kCudaSuccess: return "no error";
        case kCudaErrorInvalidValue: return "invalid argument";
        case kCudaErrorMemoryAllocation: return "out of memory";
        case kCudaErrorInvalidConfiguration: return "invalid configuration argument";
        case kCudaErrorInsufficientDriver:
            return "CUDA driver version is insufficient for CUDA runtime version";
        case kCudaErrorInvalidDeviceFunction: return "invalid device function";
        case kCudaErrorNoDevice: return "no CUDA-capable device is detected";
        default: return "unknown error";
    }
}

int StandinDevice::resetCount() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return resetCount_;
}
int StandinDevice::getDeviceCalls() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return getDeviceCalls_;
}
int StandinDevice::launchCount() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return launchCount_;
}
long StandinDevice::mallocCount() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return mallocCount_;
}
// Zero means every block handed out has been returned; zero-byte requests never enter the set.
size_t StandinDevice::liveAllocations() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return live_.size();
}
Dim3 StandinDevice::lastGrid() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return lastGrid_;
}
Dim3 StandinDevice::lastBlock() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return lastBlock_;
}

}  // namespace gpu
