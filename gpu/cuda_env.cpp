/*
 * Checks device 0 once and then lends its memory through a table of slots, in which a null entry
 * means free. build() must succeed before allocDevice, devicePtr or freeDevice do anything useful.
 * One lock guards the creation of the singleton; each environment has another for its slots and
 * its error text.
 */
#include "cuda_env.h"

#include <climits>
#include <cstring>

namespace gpu {

namespace {

constexpr const char* kNotCreated = "Cuda environment is not been created.";
constexpr const char* kCapabilityTooLow = "Cuda capacity of video card is too lower.";
constexpr const char* kModeProhibited =
    "Error: device is running in <Compute Mode Prohibited>, no threads can use ::cudaSetDevice().";

// Guards creation of the singleton; lives from load to unload.
CriticalSectionLock cudaEnvLock;
CudaEnv* cudaEnvInstance = nullptr;

// The key is major * 16 + minor, so in hex it reads like the capability: 3.5 gives 3 * 16 + 5 =
// 0x35.
struct CoresPerSMEntry {
    int key;
    int cores;
};

constexpr CoresPerSMEntry kCoresPerSM[] = {
    {0x10, 8}, {0x11, 8}, {0x12, 8}, {0x13, 8}, {0x20, 32}, {0x21, 48}, {0x30, 192}, {0x35, 192},
};

constexpr int kDefaultCoresPerSM = 192;

}  // namespace

// The lock is held across the construction, so racing first callers get the same object. If the
// construction throws, the pointer stays null and the next call tries again.
CudaEnv* CudaEnv::instance() {
    LockGuard hold(&cudaEnvLock);
    if (cudaEnvInstance == nullptr) cudaEnvInstance = new CudaEnv(defaultSeam());
    return cudaEnvInstance;
}

CudaEnv::CudaEnv(CudaSeam& seam) : slots_(new void*[kSlotCount]()), seam_(&seam) {}

// Takes lock_ itself, so callers must not hold it. Text beyond 254 characters is cut, and the last
// byte is set by hand because strncpy adds no terminator then.
void CudaEnv::setLastError(const char* text) {
    LockGuard hold(&lock_);
    std::strncpy(lastError_, text, kErrorCapacity - 1);
    lastError_[kErrorCapacity - 1] = '\0';
}

std::string CudaEnv::lastError() const {
    LockGuard hold(&lock_);
    return std::string(lastError_);
}

// A failed attempt leaves built_ at 0, so build() may be called again; after a success it returns
// at once.
void CudaEnv::build() {
    if (built_ != 0) return;
    seam_->setDevice(0);

    int device = 0;
    CudaError e = seam_->getDevice(&device);
    if (e != kCudaSuccess) {
        setLastError(seam_->errorString(e));
        built_ = 0;
        return;
    }
    DeviceProperties props;
    e = seam_->getDeviceProperties(&props, device);
    if (e != kCudaSuccess) {
        setLastError(seam_->errorString(e));
        built_ = 0;
        seam_->deviceReset();
        return;
    }
    if (props.major < 3) {
        setLastError(kCapabilityTooLow);
        built_ = 0;
        seam_->deviceReset();
        return;
    }
    if (props.computeMode == kComputeModeProhibited) {
        setLastError(kModeProhibited);
        built_ = 0;
        seam_->deviceReset();
        return;
    }
    // Stored only after all checks have passed, so a refused device leaves the thread limit at 0.
    maxThreads_ = props.maxThreadsPerBlock;
    const long long cores =
        static_cast<long long>(coresPerSM(props.major, props.minor)) * props.multiProcessorCount;
    // Computed in 64 bits and then capped: 192 cores on 15 multiprocessors give 2880, while a
    // product above INT_MAX becomes INT_MAX.
    totalCores_ = cores > INT_MAX ? INT_MAX : static_cast<int32_t>(cores);
    built_ = 1;
    seam_->free(nullptr);  // creates the device context now rather than on first use
}

int CudaEnv::allocDevice(size_t bytes) {
    if (built_ == 0) {
        setLastError(kNotCreated);
        return -1;
    }
    // A null slot means free, so a null buffer could be handed out twice.
    if (bytes == 0) return -1;
    // Held from the search until the slot is filled, so two threads cannot pick the same free
    // slot.
    LockGuard hold(&lock_);
    int slot = 0;
    while (slot < kSlotCount && slots_[slot] != nullptr) ++slot;
    if (slot == kSlotCount) return -1;
    void* p = nullptr;
    if (seam_->malloc(&p, bytes) != kCudaSuccess || p == nullptr) return -1;
    slots_[slot] = p;
    return slot;
}

void* CudaEnv::devicePtr(int slot) {
    // The -1 of a failed allocDevice ends here too and leaves the same message as an unbuilt
    // environment; a free slot returns null without a message.
    if (built_ == 0 || slot < 0 || slot >= kSlotCount) {
        setLastError(kNotCreated);
        return nullptr;
    }
    LockGuard hold(&lock_);
    return slots_[slot];
}

// Freeing a slot twice in a row does nothing the second time, but the number may be lent again, so
// its holder must stop using it.
void CudaEnv::freeDevice(int slot) {
    if (built_ == 0 || slot < 0 || slot >= kSlotCount) return;
    LockGuard hold(&lock_);
    if (slots_[slot] == nullptr) return;
    seam_->free(slots_[slot]);
    slots_[slot] = nullptr;
}

int coresPerSM(int major, int minor) {
    const long long key = static_cast<long long>(major) * 16 + minor;
    for (const CoresPerSMEntry& entry : kCoresPerSM)
        if (entry.key == key) return entry.cores;
    return kDefaultCoresPerSM;
}

}  // namespace gpu
