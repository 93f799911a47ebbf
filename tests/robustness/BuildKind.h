#pragma once

// What kind of build the tests run in. Sanitizer builds run the program several times
// slower, and AddressSanitizer keeps freed memory in quarantine, so time bounds widen
// and resident memory says nothing about leaks there (LeakSanitizer checks those).
// kAllocationSlowdown is for work made of many allocations, such as building and
// taking down a pipeline: the ASan runs unwind the whole stack at every malloc
// (fast_unwind_on_malloc=0), GStreamer's and GLib's included; these bounds catch a
// hang there, the plain build's bounds are the ones that measure.
namespace BuildKind {

#if defined(__SANITIZE_THREAD__)
inline constexpr int kSlowdown = 10;
inline constexpr int kAllocationSlowdown = 20;
inline constexpr bool kSanitized = true;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr int kSlowdown = 3;
inline constexpr int kAllocationSlowdown = 50;  // opens measured 15-30x slower (up to 1.4 s)
inline constexpr bool kSanitized = true;
#else
inline constexpr int kSlowdown = 1;
inline constexpr int kAllocationSlowdown = 1;
inline constexpr bool kSanitized = false;
#endif

}  // namespace BuildKind
