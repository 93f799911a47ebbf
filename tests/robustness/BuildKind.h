#pragma once

// What kind of build the tests run in. Sanitizer builds run the program several times
// slower, and AddressSanitizer keeps freed memory in quarantine, so time bounds widen
// and resident memory says nothing about leaks there (LeakSanitizer checks those).
namespace BuildKind {

#if defined(__SANITIZE_THREAD__)
inline constexpr int kSlowdown = 10;
inline constexpr bool kSanitized = true;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr int kSlowdown = 3;
inline constexpr bool kSanitized = true;
#else
inline constexpr int kSlowdown = 1;
inline constexpr bool kSanitized = false;
#endif

}  // namespace BuildKind
