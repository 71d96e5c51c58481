// Marks memory that nobody owns under AddressSanitizer, so a use of it is
// reported like a use after free on the heap. Without the sanitizer both
// calls do nothing.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define PHONARO_ASAN_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PHONARO_ASAN_POISONING 1
#endif
#endif
#ifdef PHONARO_ASAN_POISONING
#include <sanitizer/asan_interface.h>
#endif

namespace Zel::Os {

#ifdef PHONARO_ASAN_POISONING
inline void PoisonMemory(const void* p, size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
inline void UnpoisonMemory(const void* p, size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
#else
inline void PoisonMemory(const void*, size_t) {}
inline void UnpoisonMemory(const void*, size_t) {}
#endif

}  // namespace Zel::Os
