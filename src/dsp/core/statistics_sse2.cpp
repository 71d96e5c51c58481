// Statistics, form 3 (SSE2).

#include <emmintrin.h>

#include "dsp/core/statistics_forms.h"

namespace Zel::Dsp::Form3 {
namespace {
inline __m128 LoadU(const Any32f* p) { return _mm_loadu_ps(p); }
inline __m128d LoadUPd(const Any64f* p) { return _mm_loadu_pd(p); }
inline double HorizontalSum(__m128d v) { return _mm_cvtsd_f64(_mm_add_sd(v, _mm_unpackhi_pd(v, v))); }
// For lanes a, b, c, d the first step leaves a + c and b + d in the low lanes, and the shuffle
// brings b + d down, giving (a + c) + (b + d).
inline float HorizontalSum(__m128 v) {
  v = _mm_add_ps(v, _mm_movehl_ps(v, v));
  return _mm_cvtss_f32(_mm_add_ss(v, _mm_shuffle_ps(v, v, 1)));
}
}  // namespace
#include "dsp/core/statistics_simd.inl"
}  // namespace Zel::Dsp::Form3
