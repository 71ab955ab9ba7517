// Whether the tests run in a sanitized build (QUORVANE_SANITIZE), where the
// code runs several times slower: timing tests widen their bounds by
// kSanitizerSlowdown or skip.
#pragma once

#if defined(QUORVANE_SANITIZED) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// How many times longer a timing bound may be in this build.
inline constexpr int kSanitizerSlowdown = kSanitizedBuild ? 5 : 1;
