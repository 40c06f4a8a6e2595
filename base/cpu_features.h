// Processor features the toolkit's vector loops choose by at run time. The
// library itself is built for plain x86-64, so it runs on any such processor.
#pragma once

// Whether this compiler can build the AVX2 loops (function target attributes
// on x86-64); they run only where cpuHasAvx2() says so.
#if defined(__x86_64__) && defined(__GNUC__)
#define TARVIK_X86_VECTOR_LOOPS 1
#else
#define TARVIK_X86_VECTOR_LOOPS 0
#endif

namespace imaging {

bool cpuHasAvx2();

}  // namespace imaging
