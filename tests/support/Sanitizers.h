#pragma once
// Which sanitizer the test program was built with: some measurements mean
// nothing under one (its allocator replaces the C library's, its shadow
// memory reserves address space of its own).

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

#if defined(__SANITIZE_THREAD__)
constexpr bool kUnderThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif
#else
constexpr bool kUnderThreadSanitizer = false;
#endif

// malloc and free are the sanitizer's, not the C library's.
constexpr bool kAllocatorReplaced = kUnderAddressSanitizer || kUnderThreadSanitizer;

}  // namespace testsupport
