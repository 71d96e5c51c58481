// Conversions between 16-bit samples and floats, form 3 (SSE2).

#include <emmintrin.h>

#include "dsp/core/conversion_forms.h"

namespace Zel::Dsp::Form3 {
namespace {
inline __m128i LoadU(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
}  // namespace
#include "dsp/core/conversion_simd.inl"
}  // namespace Zel::Dsp::Form3
