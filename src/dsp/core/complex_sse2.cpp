// Complex-vector operations, form 3 (SSE2).

#include <emmintrin.h>

#include "dsp/core/complex_forms.h"

namespace Zel::Dsp::Form3 {
namespace {
// Supplies the unaligned load and the alternating subtract and add, in SSE2 instructions only,
// ahead of the shared complex_simd.inl body.
inline __m128 LoadU(const Any32f* p) { return _mm_loadu_ps(p); }
inline __m128 SubAdd(__m128 a, __m128 b) {
  // _mm_set_epi32 lists the highest lane first, so lanes 0 and 2 are subtracted and lanes 1 and 3
  // added.
  return _mm_add_ps(a, _mm_xor_ps(b, _mm_castsi128_ps(_mm_set_epi32(0, INT32_MIN, 0, INT32_MIN))));
}
}  // namespace
#include "dsp/core/complex_simd.inl"
}  // namespace Zel::Dsp::Form3
