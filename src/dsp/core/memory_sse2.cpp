// Block operations, form 3 (SSE2).

#include <emmintrin.h>

#include "dsp/core/dsp_internal.h"

namespace Zel::Dsp::Form3 {
namespace {
inline __m128i LoadU(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
// Copies above 256 KiB bypass the caches.
constexpr size_t kCopyStreamFrom = 0x40001;
}  // namespace
#include "dsp/core/memory_simd.inl"
}  // namespace Zel::Dsp::Form3
