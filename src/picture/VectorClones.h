#pragma once

// OSTREVIN_VECTOR_CLONES before a function builds it for 512-bit, 256-bit and baseline
// vectors, and the processor's best is chosen when the program loads (an ifunc).
// ThreadSanitizer's runtime is not ready when ifuncs are resolved, so its builds keep
// the baseline.
#if defined(__SANITIZE_THREAD__)
#define OSTREVIN_VECTOR_CLONES
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OSTREVIN_VECTOR_CLONES
#endif
#endif
#ifndef OSTREVIN_VECTOR_CLONES
#define OSTREVIN_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif
