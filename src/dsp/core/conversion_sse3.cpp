// Conversions between 16-bit samples and floats, form 4 (SSE3 lddqu loads).

#include <pmmintrin.h>

#include "dsp/core/conversion_forms.h"

namespace Zel::Dsp::Form4 {
namespace {
inline __m128i LoadU(const void* p) { return _mm_lddqu_si128(static_cast<const __m128i*>(p)); }
}  // namespace
#include "dsp/core/conversion_simd.inl"
}  // namespace Zel::Dsp::Form4
