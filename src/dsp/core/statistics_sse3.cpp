// Statistics, form 4 (SSE3: lddqu loads, horizontal additions).

#include <pmmintrin.h>

#include "dsp/core/statistics_forms.h"

namespace Zel::Dsp::Form4 {
namespace {
// lddqu is an integer load, so the casts around it only relabel the bits.
inline __m128 LoadU(const Any32f* p) { return _mm_castsi128_ps(_mm_lddqu_si128(reinterpret_cast<const __m128i*>(p))); }
inline __m128d LoadUPd(const Any64f* p) { return _mm_castsi128_pd(_mm_lddqu_si128(reinterpret_cast<const __m128i*>(p))); }
inline double HorizontalSum(__m128d v) { return _mm_cvtsd_f64(_mm_hadd_pd(v, v)); }
// Adds neighbours first, (a + b) + (c + d), so its rounding can differ from form 3's (a + c) + (b
// + d).
inline float HorizontalSum(__m128 v) {
  v = _mm_hadd_ps(v, v);
  return _mm_cvtss_f32(_mm_hadd_ps(v, v));
}
}  // namespace
#include "dsp/core/statistics_simd.inl"
}  // namespace Zel::Dsp::Form4
