// The device buffers of one GPU operation: taken from the environment's slot
// table in order, stopping at the first that cannot be had, and all returned
// in the same order when the operation ends.
#pragma once

#include <array>
#include <cstddef>

#include "cuda_env.h"

namespace gpu {

template <size_t N>
class DeviceSlots {
public:
    DeviceSlots(CudaEnv& env, const size_t (&bytes)[N]) : env_(env) {
        slots_.fill(-1);
        for (size_t i = 0; i < N; ++i) {
            slots_[i] = env.allocDevice(bytes[i]);
            if (slots_[i] < 0) return;
        }
        complete_ = true;
    }
    ~DeviceSlots() {
        for (int slot : slots_) env_.freeDevice(slot);
    }
    DeviceSlots(const DeviceSlots&) = delete;
    DeviceSlots& operator=(const DeviceSlots&) = delete;

    // True when every buffer was allocated.
    bool complete() const { return complete_; }

    template <typename T>
    T* get(size_t i) const {
        return static_cast<T*>(env_.devicePtr(slots_[i]));
    }

private:
    CudaEnv& env_;
    std::array<int, N> slots_;
    bool complete_ = false;
};

}  // namespace gpu
