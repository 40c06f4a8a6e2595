/*
 * Lets the first caller to flip tried_ build the environment and publish the outcome in ready_;
 * the free functions share one static gate.
 */
#include "gpu_gate.h"

#include <utility>

namespace tarvik {

GpuGate::GpuGate(EnvironmentSource environment) : environment_(std::move(environment)) {}

bool GpuGate::setUpOnce() {
    // The atomic exchange gives false to exactly one of several simultaneous callers.
    if (tried_.exchange(true, std::memory_order_acq_rel)) return false;
    bool built = false;
    try {
        gpu::CudaEnv* env = environment_();
        if (env != nullptr) {
            env->build();
            built = env->isBuilt();
        }
    } catch (...) {
        built = false;
    }
    // The release store pairs with the acquire load in isReady: a reader of true also sees the
    // finished build.
    ready_.store(built, std::memory_order_release);
    return true;
}

GpuGate& processGpuGate() {
    // Constructed on first use; the initialisation itself is thread-safe.
    static GpuGate gate([] { return gpu::CudaEnv::instance(); });
    return gate;
}

bool setUpGpuOnce() { return processGpuGate().setUpOnce(); }

bool isCudaReady() { return processGpuGate().isReady(); }

}  // namespace tarvik
