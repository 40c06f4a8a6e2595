// Setting the GPU up ahead of time, with one tiny clarity measurement to
// exercise whatever the set-up decided.
#pragma once

#include "inspection/gpu_gate.h"

namespace gpu {
class CudaEnv;
}

namespace tarvik {

// Runs gate's set-up. The call that ran it measures the clarity of a
// constant 3x3 image, on the GPU when the gate made it ready (on gpuEnv, or
// the process environment when gpuEnv is null), and returns score + 0.1;
// the score is 0 on both paths. Every other call returns 0.
float prebuildGpu(GpuGate& gate, gpu::CudaEnv* gpuEnv);

}  // namespace tarvik
