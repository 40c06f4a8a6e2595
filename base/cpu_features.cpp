#include "base/cpu_features.h"

namespace imaging {

bool cpuHasAvx2() {
#if TARVIK_X86_VECTOR_LOOPS
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

}  // namespace imaging
