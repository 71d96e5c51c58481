// Single-precision vector arithmetic and thresholds, form 4 (SSE3 lddqu
// loads).

#include <pmmintrin.h>

#include "dsp/core/float_forms.h"

namespace Zel::Dsp::Form4 {
namespace Self = Zel::Dsp::Form4;
namespace {
inline __m128 LoadU(const Any32f* p) { return _mm_castsi128_ps(_mm_lddqu_si128(reinterpret_cast<const __m128i*>(p))); }
}  // namespace
#include "dsp/core/float_simd.inl"
}  // namespace Zel::Dsp::Form4
