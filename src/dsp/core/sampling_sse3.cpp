// Up- and down-sampling, form 4 (SSE3).

#include <pmmintrin.h>

#include "dsp/core/sampling_forms.h"

namespace Zel::Dsp::Form4 {
namespace Self = Zel::Dsp::Form4;
namespace {
inline __m128i LoadU(const void* p) { return _mm_lddqu_si128(static_cast<const __m128i*>(p)); }
}  // namespace
#include "dsp/core/sampling_simd.inl"
}  // namespace Zel::Dsp::Form4
