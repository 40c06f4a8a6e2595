// What every step of one inspection shares: the host's call, the values
// derived from its settings, and the work memory, which the steps write.
#pragma once

#include "inspection/inspect/inspect_call.h"
#include "inspection/inspect/inspect_settings.h"
#include "inspection/inspect/work_memory.h"

namespace tarvik {

struct InspectContext {
    const InspectCall& call;
    const InspectSettings& settings;
    InspectWorkMemory& memory;
};

}  // namespace tarvik
