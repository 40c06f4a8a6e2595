/*
 * Runs the gate's set-up and one small measurement, chosen by the gate's state after that set-up.
 */
#include "gpu_warm_up.h"

#include <cstdint>

#include "inspection/gpu_or_cpu.h"

namespace tarvik {

float prebuildGpu(GpuGate& gate, gpu::CudaEnv* gpuEnv) {
    if (!gate.setUpOnce()) return 0.0f;
    static constexpr uint8_t kWarmUpImage[9] = {1, 1, 1, 1, 1, 20, 20, 20, 20};
    const bool onGpu = gate.isReady();
    const float score = gpuEnv != nullptr
                            ? countClarity(*gpuEnv, kWarmUpImage, 3, 3, 3, 0, 1, 20, onGpu)
                            : countClarity(kWarmUpImage, 3, 3, 3, 0, 1, 20, onGpu);
    // The added 0.1 sets the call that ran the set-up apart from later ones, which return 0.
    return static_cast<float>(static_cast<double>(score) + 0.1);
}

}  // namespace tarvik
