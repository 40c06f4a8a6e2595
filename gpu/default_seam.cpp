#include <atomic>

#include "cuda_seam.h"
#include "standin_device.h"
#if TARVIK_HAVE_CUDA
#include "seam_cuda.h"
#endif

namespace gpu {

namespace {

CudaSeam& builtInSeam() {
    if (CudaSeam* runtime = runtimeSeam()) return *runtime;
    static StandinDevice noDevice(StandinSettings{.devicePresent = false});
    return noDevice;
}

std::atomic<CudaSeam*> overrideSeam{nullptr};

}  // namespace

CudaSeam* runtimeSeam() {
#if TARVIK_HAVE_CUDA
    static RuntimeSeam runtime;
    return &runtime;
#else
    return nullptr;
#endif
}

CudaSeam& defaultSeam() {
    CudaSeam* seam = overrideSeam.load(std::memory_order_acquire);
    return seam != nullptr ? *seam : builtInSeam();
}

// Null brings back the built-in choice. The pointer is not owned, so the seam must outlive its
// use.
void setDefaultSeam(CudaSeam* seam) { overrideSeam.store(seam, std::memory_order_release); }

}  // namespace gpu
