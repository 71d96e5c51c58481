// Complex-vector operations, form 4 (SSE3: lddqu loads, addsubps).

#include <pmmintrin.h>

#include "dsp/core/complex_forms.h"

namespace Zel::Dsp::Form4 {
namespace {
inline __m128 LoadU(const Any32f* p) {
  return _mm_castsi128_ps(_mm_lddqu_si128(reinterpret_cast<const __m128i*>(p)));
}
inline __m128 SubAdd(__m128 a, __m128 b) { return _mm_addsub_ps(a, b); }
}  // namespace
#include "dsp/core/complex_simd.inl"
}  // namespace Zel::Dsp::Form4
