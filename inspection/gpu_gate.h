// The GPU set-up gate: decides once per process whether the GPU may be used.
// The first caller creates and builds the process-wide CudaEnv and records
// the outcome; a failed build is not retried, and every operation then runs
// on the CPU. Every export that may use the GPU runs setUpGpuOnce first.
#pragma once

#include <atomic>
#include <functional>

#include "gpu/cuda_env.h"

namespace tarvik {

// One gate over the environment `environment` returns. The library has one
// process-wide instance over CudaEnv::instance; tests build their own on a
// stand-in device.
class GpuGate {
public:
    using EnvironmentSource = std::function<gpu::CudaEnv*()>;

    explicit GpuGate(EnvironmentSource environment);
    GpuGate(const GpuGate&) = delete;
    GpuGate& operator=(const GpuGate&) = delete;

    // Runs the set-up when no caller has started it yet and returns true;
    // returns false at once otherwise. A caller arriving while another's
    // set-up is still running does not wait: it sees isReady() still false.
    // An exception from creating or building the environment counts as a
    // failed build.
    bool setUpOnce();

    bool wasTried() const { return tried_.load(std::memory_order_acquire); }
    bool isReady() const { return ready_.load(std::memory_order_acquire); }

private:
    EnvironmentSource environment_;
    std::atomic<bool> tried_{false};
    std::atomic<bool> ready_{false};
};

// The process-wide gate over CudaEnv::instance.
GpuGate& processGpuGate();

// setUpOnce and isReady of the process-wide gate: cudaTried / cudaReady.
bool setUpGpuOnce();
bool isCudaReady();

}  // namespace tarvik
