// Block operations, form 4 (SSE3: unaligned source loads with lddqu).

#include <pmmintrin.h>

#include "dsp/core/dsp_internal.h"

namespace Zel::Dsp::Form4 {
namespace {
inline __m128i LoadU(const uint8_t* p) { return _mm_lddqu_si128(reinterpret_cast<const __m128i*>(p)); }
// Copies from 512 KiB on bypass the caches.
constexpr size_t kCopyStreamFrom = 0x80000;
}  // namespace
#include "dsp/core/memory_simd.inl"
}  // namespace Zel::Dsp::Form4
